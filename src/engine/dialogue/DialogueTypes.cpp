// DialogueTypes: the node and task types graph files name, the built-in ones registered
// first.
#include "engine/dialogue/GraphLoader.h"

#include <map>

#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/Nodes.h"
#include "engine/dialogue/Tasks.h"

namespace engine::dialogue {

namespace {
// Nodes, actions and conditions have separate maps, so one name can stand in several without a
// clash. std::less<> lets Create search with a string_view without building a string.
struct Registry {
    std::map<std::string, std::function<std::unique_ptr<Node>()>, std::less<>> nodes;
    std::map<std::string, std::function<std::unique_ptr<ActionTask>()>, std::less<>> actions;
    std::map<std::string, std::function<std::unique_ptr<ConditionTask>()>, std::less<>> conditions;
};

// Gives back a factory, not a node: each call of it makes a new T, which must be
// default-constructible.
template <typename T>
std::function<std::unique_ptr<Node>()> MakeNode() {
    return [] { return std::unique_ptr<Node>(std::make_unique<T>()); };
}

Registry& TheRegistry() {
    // Filled on first use, before any Add function can reach the maps. A registration under a
    // built-in name therefore replaces the built-in type. The actions map starts out empty.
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

// The return type follows the map's factory. An unknown name gives null, which ReadTask turns into
// a load error; an empty function stored under a name would throw std::bad_function_call here.
template <typename Map>
auto Create(const Map& map, std::string_view name) -> decltype(map.begin()->second()) {
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    return it->second();
}
}  // namespace

// Assigns through operator[], so the last registration of a name wins; trees already built keep
// their nodes.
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

}  // namespace engine::dialogue
