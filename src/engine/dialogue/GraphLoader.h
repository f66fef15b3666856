#pragma once
// Dialogue graphs from JSON (the format is in docs/content-format.md, "Dialogue
// graphs"), and the registry of node and task types a graph may name.
//
//   auto tree = engine::dialogue::LoadDialogueTree(jsonText);
//   if (!tree) Log::Error(tree.error());                  // names the place: nodes[2] ("ask").next[1] ...
//
// Graphs come with content, so they are outside input: the text is parsed without
// recursion and with a depth limit, sizes are capped, and anything that does not fit
// (a wrong type, an unknown key, type or node id, too many connections) refuses the
// whole graph with a message; nothing is half loaded.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Result.h"
#include "engine/core/Value.h"
#include "engine/dialogue/Blackboard.h"
#include "engine/dialogue/Status.h"

namespace engine::dialogue {

class ActionTask;
class ConditionTask;
class DialogueTree;
class Node;
class Statement;

struct GraphLoadOptions {
    // Resolves an asset address ("audio" of a statement) to a loaded asset; without it,
    // or when it gives null, the field stays empty (with a warning).
    std::function<Object*(std::string_view address)> resolveAsset;
    size_t maxBytes = 16u << 20;  // of the JSON text
    size_t maxNodes = 100000;
    size_t maxVariables = 10000;
};

// The node and task types graph files name. Process-wide (types are facts of the
// program), main thread only; registering a name again replaces it.
class DialogueTypes {
  public:
    template <typename T>
    static void RegisterNode(std::string name) {
        static_assert(std::is_base_of_v<Node, T>);
        AddNode(std::move(name), [] { return std::unique_ptr<Node>(std::make_unique<T>()); });
    }
    template <typename T>
    static void RegisterAction(std::string name) {
        static_assert(std::is_base_of_v<ActionTask, T>);
        AddAction(std::move(name), [] { return std::unique_ptr<ActionTask>(std::make_unique<T>()); });
    }
    template <typename T>
    static void RegisterCondition(std::string name) {
        static_assert(std::is_base_of_v<ConditionTask, T>);
        AddCondition(std::move(name), [] { return std::unique_ptr<ConditionTask>(std::make_unique<T>()); });
    }

    // Null for a name nobody registered. The runtime's own types (StatementNode,
    // ActionNode, ConditionNode, ProbabilitySelector, FinishNode, CheckBoolean) are
    // always there.
    static std::unique_ptr<Node> CreateNode(std::string_view name);
    static std::unique_ptr<ActionTask> CreateAction(std::string_view name);
    static std::unique_ptr<ConditionTask> CreateCondition(std::string_view name);

  private:
    static void AddNode(std::string name, std::function<std::unique_ptr<Node>()> make);
    static void AddAction(std::string name, std::function<std::unique_ptr<ActionTask>()> make);
    static void AddCondition(std::string name, std::function<std::unique_ptr<ConditionTask>()> make);
};

struct GraphLoadContext {
    GraphLoadOptions options;
    std::string error;  // the first failure
    bool failed() const { return !error.empty(); }
};

// Reads the fields of one JSON object of a graph file. Each Read marks its key as
// known and leaves `out` alone when the key is absent (or null); a value of the wrong
// type fails the graph. Finish fails it for keys nobody read (keys starting with "$"
// or "_" are comments).
class FieldReader : public ParamVisitorOf<FieldReader> {
  public:
    FieldReader(const Value& spec, std::string path, GraphLoadContext& context);

    const std::string& path() const { return path_; }
    GraphLoadContext& context() const { return context_; }
    bool Has(std::string_view key) const;
    // The value of `key` (marked as read), or null when absent.
    const Value* Raw(std::string_view key);

    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    void Read(std::string_view key, std::string& out);
    void Read(std::string_view key, std::vector<std::string>& out);
    void Read(std::string_view key, Status& out);  // "Success", "Failure", ... or the number
    // A literal value, or {"var": "name"} for a parameter bound to a blackboard variable.
    template <typename T>
    void ReadParam(std::string_view key, Param<T>& out);
    // An asset address resolved through the options.
    void ReadAsset(std::string_view key, Handle<Object>& out);
    void ReadStatement(std::string_view key, Statement& out);
    // {"type": "<registered task type>", ...fields}; null when absent.
    std::unique_ptr<ActionTask> ReadAction(std::string_view key);
    std::unique_ptr<ConditionTask> ReadCondition(std::string_view key);
    // An array of objects: `item` reads each (its reader is finished afterwards).
    void ReadList(std::string_view key, const std::function<void(FieldReader& item)>& item);

    // Fails the graph with "<path>: <message>" (the first failure is kept).
    void Fail(std::string_view message);
    void Fail(std::string_view key, std::string_view message);
    void Finish();

    // As a parameter visitor: reads each parameter visited.
    template <typename T>
    void Each(std::string_view key, Param<T>& p) {
        ReadParam(key, p);
    }

  private:
    const Value& spec_;
    std::string path_;
    GraphLoadContext& context_;
    std::vector<std::string> read_;
};

// Reads one literal of a parameter type; false when `v` does not fit T.
bool ReadLiteral(const Value& v, bool& out);
bool ReadLiteral(const Value& v, int& out);
bool ReadLiteral(const Value& v, float& out);
bool ReadLiteral(const Value& v, std::string& out);
bool ReadLiteral(const Value& v, std::vector<std::string>& out);
bool ReadLiteral(const Value& v, Vector3& out);
bool ReadLiteral(const Value& v, Handle<Transform>& out);  // only null: scene objects come through variables
const char* LiteralName(const bool*);
const char* LiteralName(const int*);
const char* LiteralName(const float*);
const char* LiteralName(const std::string*);
const char* LiteralName(const std::vector<std::string>*);
const char* LiteralName(const Vector3*);
const char* LiteralName(const Handle<Transform>*);

template <typename T>
void FieldReader::ReadParam(std::string_view key, Param<T>& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (v->IsObject()) {
        const Value* var = v->Find("var");
        if (!var || !var->IsString() || var->AsString().empty() || v->size() != 1) {
            Fail(key, "a parameter object is {\"var\": \"<blackboard variable name>\"}");
            return;
        }
        out = Param<T>::Bound(var->AsString());
        return;
    }
    T value{};
    if (!ReadLiteral(*v, value)) {
        Fail(key, std::string(LiteralName(static_cast<const T*>(nullptr))) + " or {\"var\": name} expected");
        return;
    }
    out = Param<T>(std::move(value));
}

// A graph from JSON text.
base::Result<std::unique_ptr<DialogueTree>> LoadDialogueTree(std::string_view json,
                                                             const GraphLoadOptions& options = {});
// A graph from an already parsed JSON value.
base::Result<std::unique_ptr<DialogueTree>> BuildDialogueTree(const Value& spec,
                                                              const GraphLoadOptions& options = {});

}  // namespace engine::dialogue
