/*
 * Turns JSON text or an already parsed value into a dialogue tree, refusing the whole graph at the
 * first problem. Text is size-checked and parsed, then handed to the builder, which reads the
 * variables, creates the nodes, links them, sets the start node and binds parameters, in that
 * order. One context carries the options and the first error through the readers, and the steps
 * test it before going further. The tree stays in a local pointer until the end, so a failed load
 * destroys it and returns only the message.
 */
#include "engine/dialogue/GraphLoader.h"

#include <fmt/format.h>

#include <unordered_map>

#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/Nodes.h"

namespace engine::dialogue {

namespace {
// A JSON value as a variable of `type`; none when it does not fit (Object variables
// take no value from a file: the game sets them).
template <typename T>
std::optional<VarValue> As(const Value& v) {
    T out{};
    if (!ReadLiteral(v, out)) return std::nullopt;
    return VarValue(std::move(out));
}

// Object and None give no value whatever the JSON holds, so the caller reports them the same way
// as a value of the wrong shape.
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

// Adds the entries of "variables" to the tree's blackboard. The type comes from "type" when given,
// otherwise from the JSON value; an entry with neither is refused. A typed entry whose value is
// null or absent is added with a default-constructed value.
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
        // None means that the entry gave no type. A type name that is unknown or parses to None
        // returns early, so `*type` is safe to dereference further down.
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
            // IsInt is asked before IsNumber so that a whole number such as 3 becomes an Int
            // rather than a Float. An array of three that starts with a number counts as a
            // Vector3, so [1, 2, 3] is one, while [] and ["a", "b", "c"] become string lists. A
            // JSON object matches no case, leaves None and is refused below.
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
            // Settles the type of an untyped entry, so AddVariable is not handed None.
            if (*type == VarType::None) type = want;
        } else if (*type == VarType::None) {
            item.Fail("a variable needs a \"type\" or a \"value\"");
            return;
        }
        // The blackboard itself is the record of names already declared, so this test has to come
        // before AddVariable.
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
    // The readers below keep a reference to this context, so it must outlive them.
    GraphLoadContext context{options, {}};
    FieldReader root(spec, "dialogue graph", context);
    if (context.failed()) return base::Fail(context.error);

    auto tree = std::make_unique<DialogueTree>();
    root.Read("name", tree->name);
    LoadVariables(root, *tree);

    const Value* nodes = root.Raw("nodes");
    // Each check runs only if the earlier ones passed, which keeps `nodes->size()` from being
    // reached with a null pointer.
    if (!context.failed() && (!nodes || !nodes->IsArray())) root.Fail("nodes", "an array of nodes expected");
    if (!context.failed() && nodes->size() > options.maxNodes)
        root.Fail("nodes", fmt::format("{} nodes, at most {} are taken", nodes->size(), options.maxNodes));
    if (context.failed()) return base::Fail(context.error);

    // First every node with its fields, then the connections (a node may point at a later one).
    const auto& specs = nodes->AsArray();
    std::unordered_map<std::string, Node*> byId;
    byId.reserve(specs.size());
    // Kept for the second pass: each reader remembers which keys were read, and Finish judges
    // unknown keys by that record.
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
        // The tree takes ownership here; the map keeps plain pointers for resolving "next".
        byId.emplace(id, tree->AddNode(std::move(node)));
    }

    // Reader i and node i belong together: the first pass adds one node per reader in file order,
    // and its early exits come with a failure, which keeps this loop from running.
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
                // Connections are made in the order of "next", and nodes choose among them by
                // index: a ConditionNode takes next[0] when its condition holds and next[1] when
                // it does not.
                if (auto linked = tree->Connect(node, target->second); !linked)
                    r.Fail("next", linked.error());
            }
        }
        r.Finish();
    }

    std::string start;
    root.Read("start", start);
    // An absent or empty "start" is no error; it just sets no primary node here.
    if (!context.failed() && !start.empty()) {
        if (Node* first = tree->FindNode(start))
            tree->SetPrimaryNode(first);
        else
            root.Fail("start", "no node '" + start + "'");
    }
    root.Finish();
    if (context.failed()) return base::Fail(context.error);
    // Binding waits until all variables and nodes exist and the graph has been accepted.
    tree->BindParameters();
    return tree;
}

// The size limit is tested before parsing, so oversized text costs no parse. It covers text only:
// calling BuildDialogueTree directly applies the node and variable limits but not `maxBytes`.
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
