#include "engine/dialogue/GraphLoader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/Nodes.h"
#include "engine/dialogue/Statement.h"
#include "engine/dialogue/Tasks.h"

namespace engine::dialogue {

// ---- type registry -----------------------------------------------------------------------------

namespace {

struct Registry {
    std::map<std::string, std::function<std::unique_ptr<Node>()>, std::less<>> nodes;
    std::map<std::string, std::function<std::unique_ptr<ActionTask>()>, std::less<>> actions;
    std::map<std::string, std::function<std::unique_ptr<ConditionTask>()>, std::less<>> conditions;
};

template <typename T>
std::function<std::unique_ptr<Node>()> MakeNode() {
    return [] { return std::unique_ptr<Node>(std::make_unique<T>()); };
}

Registry& TheRegistry() {
    static Registry registry = [] {
        Registry r;
        r.nodes["StatementNode"] = MakeNode<StatementNode>();
        r.nodes["ActionNode"] = MakeNode<ActionNode>();
        r.nodes["ConditionNode"] = MakeNode<ConditionNode>();
        r.nodes["ProbabilitySelector"] = MakeNode<ProbabilitySelector>();
        r.nodes["FinishNode"] = MakeNode<FinishNode>();
        r.conditions["CheckBoolean"] = [] {
            return std::unique_ptr<ConditionTask>(std::make_unique<CheckBoolean>());
        };
        return r;
    }();
    return registry;
}

template <typename Map>
auto Create(const Map& map, std::string_view name) -> decltype(map.begin()->second()) {
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    return it->second();
}

bool IsComment(std::string_view key) {
    return !key.empty() && (key[0] == '$' || key[0] == '_');
}

const char* KindName(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null:
            return "null";
        case Value::Kind::Bool:
            return "a boolean";
        case Value::Kind::Int:
        case Value::Kind::Float:
            return "a number";
        case Value::Kind::String:
            return "a string";
        case Value::Kind::Array:
            return "an array";
        case Value::Kind::Object:
            return "an object";
        case Value::Kind::Ref:
            return "a reference";
    }
    return "a value";
}

}  // namespace

void DialogueTypes::AddNode(std::string name, std::function<std::unique_ptr<Node>()> make) {
    TheRegistry().nodes[std::move(name)] = std::move(make);
}
void DialogueTypes::AddAction(std::string name, std::function<std::unique_ptr<ActionTask>()> make) {
    TheRegistry().actions[std::move(name)] = std::move(make);
}
void DialogueTypes::AddCondition(std::string name, std::function<std::unique_ptr<ConditionTask>()> make) {
    TheRegistry().conditions[std::move(name)] = std::move(make);
}
std::unique_ptr<Node> DialogueTypes::CreateNode(std::string_view name) {
    return Create(TheRegistry().nodes, name);
}
std::unique_ptr<ActionTask> DialogueTypes::CreateAction(std::string_view name) {
    return Create(TheRegistry().actions, name);
}
std::unique_ptr<ConditionTask> DialogueTypes::CreateCondition(std::string_view name) {
    return Create(TheRegistry().conditions, name);
}

// ---- literals -------------------------------------------------------------------------------------

bool ReadLiteral(const Value& v, bool& out) {
    if (!v.IsBool()) return false;
    out = v.AsBool();
    return true;
}
bool ReadLiteral(const Value& v, int& out) {
    if (!v.IsNumber()) return false;
    const double d = v.AsDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return false;
    out = v.IsInt() ? static_cast<int>(v.AsInt()) : static_cast<int>(d);
    return true;
}
bool ReadLiteral(const Value& v, float& out) {
    if (!v.IsNumber()) return false;
    const double d = v.AsDouble();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}
bool ReadLiteral(const Value& v, std::string& out) {
    if (!v.IsString()) return false;
    out = v.AsString();
    return true;
}
bool ReadLiteral(const Value& v, std::vector<std::string>& out) {
    if (!v.IsArray()) return false;
    std::vector<std::string> list;
    list.reserve(v.size());
    for (const Value& item : v.AsArray()) {
        if (!item.IsString()) return false;
        list.push_back(item.AsString());
    }
    out = std::move(list);
    return true;
}
bool ReadLiteral(const Value& v, Vector3& out) {
    if (!v.IsArray() || v.size() != 3) return false;
    float xyz[3];
    for (size_t i = 0; i < 3; ++i)
        if (!ReadLiteral(v.AsArray()[i], xyz[i])) return false;
    out = Vector3{xyz[0], xyz[1], xyz[2]};
    return true;
}
bool ReadLiteral(const Value& v, Handle<Transform>& out) {
    if (!v.IsNull()) return false;
    out.reset();
    return true;
}
const char* LiteralName(const bool*) {
    return "a boolean";
}
const char* LiteralName(const int*) {
    return "an integer";
}
const char* LiteralName(const float*) {
    return "a number";
}
const char* LiteralName(const std::string*) {
    return "a string";
}
const char* LiteralName(const std::vector<std::string>*) {
    return "an array of strings";
}
const char* LiteralName(const Vector3*) {
    return "[x, y, z]";
}
const char* LiteralName(const Handle<Transform>*) {
    return "null";
}

// ---- FieldReader ----------------------------------------------------------------------------------

FieldReader::FieldReader(const Value& spec, std::string path, GraphLoadContext& context)
    : spec_(spec), path_(std::move(path)), context_(context) {
    if (!spec_.IsObject()) Fail(std::string("an object expected, got ") + KindName(spec_));
}

bool FieldReader::Has(std::string_view key) const {
    return spec_.Find(key) != nullptr;
}

const Value* FieldReader::Raw(std::string_view key) {
    const Value* v = spec_.Find(key);
    if (v && std::find(read_.begin(), read_.end(), key) == read_.end()) read_.emplace_back(key);
    return v;
}

void FieldReader::Fail(std::string_view message) {
    if (!context_.failed()) context_.error = path_ + ": " + std::string(message);
}

void FieldReader::Fail(std::string_view key, std::string_view message) {
    if (!context_.failed()) context_.error = path_ + "." + std::string(key) + ": " + std::string(message);
}

template <typename T>
static void ReadInto(FieldReader& r, std::string_view key, T& out) {
    const Value* v = r.Raw(key);
    if (!v || v->IsNull()) return;
    if (!ReadLiteral(*v, out))
        r.Fail(key,
               std::string(LiteralName(static_cast<const T*>(nullptr))) + " expected, got " + KindName(*v));
}

void FieldReader::Read(std::string_view key, bool& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, int& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, float& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, std::string& out) {
    ReadInto(*this, key, out);
}
void FieldReader::Read(std::string_view key, std::vector<std::string>& out) {
    ReadInto(*this, key, out);
}

void FieldReader::Read(std::string_view key, Status& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (v->IsString()) {
        if (auto s = ParseStatus(v->AsString())) {
            out = *s;
            return;
        }
    } else if (v->IsInt()) {
        const int64_t n = v->AsInt();
        if (n >= 0 && n <= 4) {
            out = static_cast<Status>(n);
            return;
        }
    }
    Fail(key, "a status expected (\"Success\", \"Failure\", \"Running\", \"Error\" or 0..4)");
}

void FieldReader::ReadAsset(std::string_view key, Handle<Object>& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (!v->IsString()) {
        Fail(key, std::string("an asset address (a string) expected, got ") + KindName(*v));
        return;
    }
    Object* asset = context_.options.resolveAsset ? context_.options.resolveAsset(v->AsString()) : nullptr;
    if (!asset)
        Log::Warning(fmt::format("Dialogue graph: {}.{}: asset '{}' is not loaded; left empty", path_, key,
                                 v->AsString()));
    out = Handle<Object>(asset);
}

void FieldReader::ReadStatement(std::string_view key, Statement& out) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    FieldReader child(*v, path_ + "." + std::string(key), context_);
    if (context_.failed()) return;
    out.LoadFields(child);
    child.Finish();
}

namespace {

template <typename Task, typename Make>
std::unique_ptr<Task> ReadTask(FieldReader& r, std::string_view key, const char* kind, Make make) {
    const Value* v = r.Raw(key);
    if (!v || v->IsNull()) return nullptr;
    FieldReader child(*v, r.path() + "." + std::string(key), r.context());
    if (r.context().failed()) return nullptr;
    std::string type;
    child.Read("type", type);
    if (type.empty()) {
        child.Fail(std::string("an ") + kind + " needs a \"type\"");
        return nullptr;
    }
    std::unique_ptr<Task> task = make(type);
    if (!task) {
        child.Fail("type", std::string("no ") + kind + " type '" + type + "'");
        return nullptr;
    }
    task->LoadFields(child);
    child.Finish();
    return r.context().failed() ? nullptr : std::move(task);
}

}  // namespace

std::unique_ptr<ActionTask> FieldReader::ReadAction(std::string_view key) {
    return ReadTask<ActionTask>(*this, key, "action task",
                                [](std::string_view t) { return DialogueTypes::CreateAction(t); });
}

std::unique_ptr<ConditionTask> FieldReader::ReadCondition(std::string_view key) {
    return ReadTask<ConditionTask>(*this, key, "condition task",
                                   [](std::string_view t) { return DialogueTypes::CreateCondition(t); });
}

void FieldReader::ReadList(std::string_view key, const std::function<void(FieldReader&)>& item) {
    const Value* v = Raw(key);
    if (!v || v->IsNull()) return;
    if (!v->IsArray()) {
        Fail(key, std::string("an array expected, got ") + KindName(*v));
        return;
    }
    const auto& items = v->AsArray();
    for (size_t i = 0; i < items.size() && !context_.failed(); ++i) {
        FieldReader child(items[i], fmt::format("{}.{}[{}]", path_, key, i), context_);
        if (context_.failed()) return;
        item(child);
        child.Finish();
    }
}

void FieldReader::Finish() {
    if (context_.failed() || !spec_.IsObject()) return;
    for (const auto& [key, value] : spec_.AsObject()) {
        if (IsComment(key)) continue;
        if (std::find(read_.begin(), read_.end(), key) == read_.end()) {
            Fail(key, "unknown key");
            return;
        }
    }
}

// ---- the graph --------------------------------------------------------------------------------------

namespace {

// A JSON value as a variable of `type`; none when it does not fit (Object variables
// take no value from a file: the game sets them).
template <typename T>
std::optional<VarValue> As(const Value& v) {
    T out{};
    if (!ReadLiteral(v, out)) return std::nullopt;
    return VarValue(std::move(out));
}

std::optional<VarValue> ReadVariableValue(const Value& v, VarType type) {
    switch (type) {
        case VarType::Bool:
            return As<bool>(v);
        case VarType::Int:
            return As<int>(v);
        case VarType::Float:
            return As<float>(v);
        case VarType::String:
            return As<std::string>(v);
        case VarType::StringList:
            return As<std::vector<std::string>>(v);
        case VarType::Vector3:
            return As<Vector3>(v);
        case VarType::Object:
        case VarType::None:
            return std::nullopt;
    }
    return std::nullopt;
}

void LoadVariables(FieldReader& root, DialogueTree& tree) {
    const size_t max = root.context().options.maxVariables;
    size_t count = 0;
    root.ReadList("variables", [&](FieldReader& item) {
        if (++count > max) {
            item.Fail(fmt::format("more than {} variables", max));
            return;
        }
        std::string name;
        std::string typeName;
        item.Read("name", name);
        item.Read("type", typeName);
        if (name.empty()) {
            item.Fail("a variable needs a \"name\"");
            return;
        }
        std::optional<VarType> type = VarType::None;
        if (!typeName.empty()) {
            type = ParseVarType(typeName);
            if (!type || *type == VarType::None) {
                item.Fail("type", "no variable type '" + typeName + "'");
                return;
            }
        }
        VarValue value;
        const Value* v = item.Raw("value");
        if (v && !v->IsNull()) {
            VarType want = *type;
            if (want == VarType::None) {
                // Untyped: the JSON value says what it is.
                if (v->IsBool())
                    want = VarType::Bool;
                else if (v->IsInt())
                    want = VarType::Int;
                else if (v->IsNumber())
                    want = VarType::Float;
                else if (v->IsString())
                    want = VarType::String;
                else if (v->IsArray() && v->size() == 3 && v->AsArray()[0].IsNumber())
                    want = VarType::Vector3;
                else if (v->IsArray())
                    want = VarType::StringList;
            }
            std::optional<VarValue> read = ReadVariableValue(*v, want);
            if (!read) {
                item.Fail(
                    "value",
                    std::string("does not fit a ") + VarTypeName(want) + " variable" +
                        (want == VarType::Object ? " (objects are set by the game, leave it null)" : ""));
                return;
            }
            value = std::move(*read);
            if (*type == VarType::None) type = want;
        } else if (*type == VarType::None) {
            item.Fail("a variable needs a \"type\" or a \"value\"");
            return;
        }
        if (tree.blackboard()->GetVariable(name)) {
            item.Fail("name", "variable '" + name + "' is declared twice");
            return;
        }
        tree.blackboard()->AddVariable(name, *type, std::move(value));
    });
}

}  // namespace

base::Result<std::unique_ptr<DialogueTree>> BuildDialogueTree(const Value& spec,
                                                              const GraphLoadOptions& options) {
    GraphLoadContext context{options, {}};
    FieldReader root(spec, "dialogue graph", context);
    if (context.failed()) return base::Fail(context.error);

    auto tree = std::make_unique<DialogueTree>();
    root.Read("name", tree->name);
    LoadVariables(root, *tree);

    const Value* nodes = root.Raw("nodes");
    if (!context.failed() && (!nodes || !nodes->IsArray())) root.Fail("nodes", "an array of nodes expected");
    if (!context.failed() && nodes->size() > options.maxNodes)
        root.Fail("nodes", fmt::format("{} nodes, at most {} are taken", nodes->size(), options.maxNodes));
    if (context.failed()) return base::Fail(context.error);

    // First every node with its fields, then the connections (a node may point at a later one).
    const auto& specs = nodes->AsArray();
    std::unordered_map<std::string, Node*> byId;
    byId.reserve(specs.size());
    std::vector<FieldReader> readers;
    readers.reserve(specs.size());
    for (size_t i = 0; i < specs.size() && !context.failed(); ++i) {
        readers.emplace_back(specs[i], fmt::format("nodes[{}]", i), context);
        FieldReader& r = readers.back();
        if (context.failed()) break;
        std::string id;
        std::string type;
        r.Read("id", id);
        r.Read("type", type);
        if (context.failed()) break;
        if (id.empty()) {
            r.Fail("a node needs an \"id\"");
            break;
        }
        if (type.empty()) {
            r.Fail("node '" + id + "' needs a \"type\"");
            break;
        }
        if (byId.count(id)) {
            r.Fail("id", "node id '" + id + "' is used twice");
            break;
        }
        std::unique_ptr<Node> node = DialogueTypes::CreateNode(type);
        if (!node) {
            r.Fail("type", "no node type '" + type + "'");
            break;
        }
        node->SetId(id);
        r.Read("actor", node->actorName);
        r.Raw("next");  // read below
        node->VisitParams(r);
        node->LoadFields(r);
        byId.emplace(id, tree->AddNode(std::move(node)));
    }

    for (size_t i = 0; i < readers.size() && !context.failed(); ++i) {
        FieldReader& r = readers[i];
        Node* node = tree->allNodes()[i].get();
        const Value* next = r.Raw("next");
        if (next && !next->IsNull()) {
            if (!next->IsArray()) {
                r.Fail("next", "an array of node ids expected");
                break;
            }
            const auto& ids = next->AsArray();
            for (size_t k = 0; k < ids.size() && !context.failed(); ++k) {
                const std::string where = fmt::format("next[{}]", k);
                if (!ids[k].IsString()) {
                    r.Fail(where, "a node id (a string) expected");
                    break;
                }
                auto target = byId.find(ids[k].AsString());
                if (target == byId.end()) {
                    r.Fail(where, "no node '" + ids[k].AsString() + "'");
                    break;
                }
                if (auto linked = tree->Connect(node, target->second); !linked)
                    r.Fail("next", linked.error());
            }
        }
        r.Finish();
    }

    std::string start;
    root.Read("start", start);
    if (!context.failed() && !start.empty()) {
        if (Node* first = tree->FindNode(start))
            tree->SetPrimaryNode(first);
        else
            root.Fail("start", "no node '" + start + "'");
    }
    root.Finish();
    if (context.failed()) return base::Fail(context.error);
    tree->BindParameters();
    return tree;
}

base::Result<std::unique_ptr<DialogueTree>> LoadDialogueTree(std::string_view json,
                                                             const GraphLoadOptions& options) {
    if (json.size() > options.maxBytes)
        return base::Fail(
            fmt::format("dialogue graph: {} bytes, at most {} are taken", json.size(), options.maxBytes));
    auto parsed = Value::ParseJson(json);
    if (!parsed) return base::Fail("dialogue graph: " + parsed.error());
    return BuildDialogueTree(*parsed, options);
}

}  // namespace engine::dialogue
