/*
 * Exposes the dialogue runtime, the game's chat statements, and their nodes and tasks to Lua.
 * BindDialogue is the entry point: it registers the game's types with the engine, then runs the
 * four Bind functions. The Stack specialisations before them carry statements, choice lists and
 * blackboard values across the language border, and the bindings lean on them for arguments and
 * results. Statements reach Lua as copies, while trees, nodes, tasks and variables are handed over
 * as pointers to the live objects.
 */
#include "scene/dialogue/DialogueLua.h"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/ComponentTypes.h"
#include "engine/dialogue/DialogueActor.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/DialogueTreeController.h"
#include "engine/dialogue/GraphLoader.h"
#include "scene/SceneHelper.h"
#include "scene/dialogue/ChatStatements.h"
#include "scene/dialogue/DialogueTreeUtil.h"
#include "scene/dialogue/PhoneChatNodes.h"
#include "scene/dialogue/PhoneChatTasks.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils::dialoguelua {

using namespace engine::dialogue;

// What scripts get for a statement: a copy of its own kind, owned by Lua.
struct StatementCopy {
    // Shared ownership lets this hold either a fresh clone or the statement a request already
    // carries; PushStatement copies it once more into the object Lua owns.
    std::shared_ptr<const Statement> statement;
};
// A request's options as the table statement -> index ...
struct OptionMap {
    std::vector<MultipleChoiceRequestInfo::Option> options;
};
// ... and in order, as {statement = ..., index = ...} entries.
struct OptionList {
    std::vector<MultipleChoiceRequestInfo::Option> options;
};

// PushNewOwned copies by the type named in its template argument, so the dynamic_cast chain finds
// the real kind first. Pushing a chat line as a plain Statement would drop its speaker, uid and
// the other derived fields. A kind with no branch here reaches scripts as a plain Statement, so a
// new statement class needs its own test above the last else. Null becomes nil, and each branch
// leaves one value on the stack, which the table builders below count on.
void PushStatement(lua_State* L, const Statement* s) {
    using Framework::Lua::PushNewOwned;
    if (!s)
        lua_pushnil(L);
    else if (auto* chat = dynamic_cast<const PhoneChatStatement*>(s))
        PushNewOwned<PhoneChatStatement>(L, *chat);
    else if (auto* talk = dynamic_cast<const TalkStatement*>(s))
        PushNewOwned<TalkStatement>(L, *talk);
    else
        PushNewOwned<Statement>(L, *s);
}

}  // namespace Common::Utils::dialoguelua

namespace Framework::Lua {

using Common::Utils::dialoguelua::OptionList;
using Common::Utils::dialoguelua::OptionMap;
using Common::Utils::dialoguelua::PushStatement;
using Common::Utils::dialoguelua::StatementCopy;

// Defines only Push and Name, which suits a type that bindings return and do not take as an
// argument.
template <>
struct Stack<StatementCopy> {
    static void Push(lua_State* L, const StatementCopy& s) { PushStatement(L, s.statement.get()); }
    static std::string Name(lua_State*) { return "Engine.Dialogue.Statement"; }
};

template <>
struct Stack<OptionMap> {
    // Each key is a statement object made during this call, and Lua compares such keys by
    // identity. A script can therefore walk the table with pairs but cannot look up a statement it
    // got elsewhere. The walk has no fixed order, which is where OptionList helps.
    static void Push(lua_State* L, const OptionMap& m) {
        lua_createtable(L, 0, static_cast<int>(m.options.size()));
        for (const auto& o : m.options) {
            PushStatement(L, o.statement.get());
            lua_pushinteger(L, o.index);
            // Key and value lie above the table, so it sits at -3; rawset pops both and leaves the
            // table on top for the next option. The statement must not be null, because Lua
            // refuses nil as a table key.
            lua_rawset(L, -3);
        }
    }
    static std::string Name(lua_State*) { return "table"; }
};

template <>
struct Stack<OptionList> {
    // Builds a Lua sequence in the order of the vector. The position counts from 1 while the index
    // field keeps the option's own number: options numbered 0 and 2 become list[1].index = 0 and
    // list[2].index = 2.
    static void Push(lua_State* L, const OptionList& list) {
        lua_createtable(L, static_cast<int>(list.options.size()), 0);
        lua_Integer i = 0;
        for (const auto& o : list.options) {
            lua_createtable(L, 0, 2);
            PushStatement(L, o.statement.get());
            lua_setfield(L, -2, "statement");
            lua_pushinteger(L, o.index);
            lua_setfield(L, -2, "index");
            // The finished entry is on top and the outer table is just under it at -2; rawseti
            // stores the entry and pops it.
            lua_rawseti(L, -2, ++i);
        }
    }
    static std::string Name(lua_State*) { return "table"; }
};

// Blackboard values: nil, booleans, integers (32-bit), numbers, strings, sequences of
// strings, Engine.Vector3 and engine objects.
template <>
struct Stack<engine::dialogue::VarValue> {
    using VarValue = engine::dialogue::VarValue;
    // Accepts anything, so the type check lets every argument through and Get is the place that
    // rejects values that do not fit, with a message listing what does.
    static bool Is(lua_State*, int) { return true; }
    // Lua's basic type settles the simple cases. Vectors and engine objects have no case of their
    // own, so they leave the switch through default and are told apart by the tests after it.
    static VarValue Get(lua_State* L, int idx) {
        switch (lua_type(L, idx)) {
            case LUA_TNONE:
            case LUA_TNIL:
                return VarValue();
            case LUA_TBOOLEAN:
                return VarValue(lua_toboolean(L, idx) != 0);
            case LUA_TNUMBER: {
                // Lua's two number subtypes stay distinct: 3 is stored as an int and 3.0 as a
                // float. A script that wants a float variable should therefore not pass a value of
                // integer subtype without thinking about it.
                if (lua_isinteger(L, idx)) {
                    const lua_Integer i = lua_tointeger(L, idx);
                    // The range is tested on the 64-bit value before the cast narrows it:
                    // 2147483647 passes, while 2147483648 raises an argument error and does not
                    // wrap to a negative number.
                    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
                        ThrowArgError(idx, "a blackboard value", "integer beyond 32 bits");
                    return VarValue(static_cast<int>(i));
                }
                return VarValue(static_cast<float>(lua_tonumber(L, idx)));
            }
            case LUA_TSTRING:
                return VarValue(Stack<std::string>::Get(L, idx));
            case LUA_TTABLE:
                // A table has no other reading here, so its elements go through the string list
                // conversion.
                return VarValue(Stack<std::vector<std::string>>::Get(L, idx));
            default:
                break;
        }
        if (Stack<engine::Vector3>::Is(L, idx)) return VarValue(Stack<engine::Vector3>::Get(L, idx));
        if (IsObjectOf(L, idx, TraitsOf<engine::Object>()))
            return VarValue(GetObjectPointer<engine::Object>(L, idx, true));
        ThrowArgError(idx, "a blackboard value (boolean, number, string, string list, Vector3 or object)");
    }
    static void Push(lua_State* L, const VarValue& v) {
        // monostate is the empty alternative and becomes nil, the mirror of Get, where nil or an
        // absent argument becomes an empty VarValue. The test is made at compile time, so
        // PushValue is instantiated only for alternatives that hold something.
        std::visit(
            [L](const auto& value) {
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, std::monostate>)
                    lua_pushnil(L);
                else
                    PushValue(L, value);
            },
            v.data);
    }
    static std::string Name(lua_State*) { return "blackboard value"; }
};

}  // namespace Framework::Lua

namespace Common::Utils {

namespace {

using namespace engine::dialogue;
using dialoguelua::OptionList;
using dialoguelua::OptionMap;
using dialoguelua::StatementCopy;
using Framework::Lua::LuaEnv;

// Clone is virtual, so the copy keeps its derived kind and PushStatement can still recognise it.
StatementCopy CopyOf(const Statement& s) {
    return StatementCopy{std::shared_ptr<const Statement>(s.Clone())};
}

// Binds the engine's own dialogue classes. Node and Task come before the classes here that name
// them as a base. Most small getters are lambdas because they adapt a type for Lua, for example a
// size to an int or a handle to a raw pointer.
void BindRuntime(LuaEnv& env) {
    env.Enum<Status>("Engine.Dialogue.Status", {{"Failure", Status::Failure},
                                                {"Success", Status::Success},
                                                {"Running", Status::Running},
                                                {"Idle", Status::Idle},
                                                {"Error", Status::Error}});

    // Assigning to value discards SetValue's result, so the script gets no answer.
    // SetVariableValue on the blackboard returns its result and is the call to use when the
    // outcome matters.
    env.Class<Variable>("Engine.Dialogue.Variable")
        .Property("name", [](const Variable& v) { return v.name(); })
        .Property("varType", [](const Variable& v) { return std::string(VarTypeName(v.varType())); })
        .Property(
            "value", [](const Variable& v) { return v.value(); },
            [](Variable& v, VarValue value) { (void)v.SetValue(value); });

    env.Class<Blackboard>("Engine.Dialogue.Blackboard")
        .Method("GetVariable", [](const Blackboard& b, std::string_view name) { return b.GetVariable(name); })
        .Method("SetVariableValue", [](Blackboard& b, std::string_view name,
                                       VarValue value) { return b.SetVariableValue(name, value); })
        .Method("GetValue",
                [](const Blackboard& b, std::string_view name) {
                    const Variable* v = b.GetVariable(name);
                    // An unknown name and a variable holding an empty value both come back as nil;
                    // GetVariable is the way to tell them apart.
                    return v ? v->value() : VarValue();
                })
        .Property("variables", [](const Blackboard& b) {
            // The vector is built anew on each read and holds plain pointers, so editing the list
            // leaves the blackboard's set of variables alone. The blackboard keeps ownership of
            // the variables.
            std::vector<Variable*> out;
            for (const auto& v : b.variables()) out.push_back(v.get());
            return out;
        });

    env.Class<Statement>("Engine.Dialogue.Statement")
        .Constructor<>()
        .Constructor<std::string>()
        .Constructor<std::string, engine::Handle<engine::Object>>()
        .Constructor<std::string, engine::Handle<engine::Object>, std::string>()
        .Field("text", &Statement::text)
        .Field("meta", &Statement::meta)
        .Property(
            "audio", [](const Statement& s) { return s.audio.get(); },
            [](Statement& s, engine::Object* audio) { s.audio = engine::Handle<engine::Object>(audio); })
        .Method("ToString", [](const Statement& s) { return s.ToString(); })
        .Method("BlackboardReplace", [](const Statement& s, Blackboard* bb) {
            // The replaced statement is a separate object, and the one the method is called on
            // stays as it was, since it is taken as const.
            return StatementCopy{std::shared_ptr<const Statement>(s.BlackboardReplace(bb))};
        });

    env.Class<SubtitlesRequestInfo>("Engine.Dialogue.SubtitlesRequestInfo")
        .Property("actor", [](const SubtitlesRequestInfo& r) { return r.actor.get(); })
        .Property("statement", [](const SubtitlesRequestInfo& r) { return StatementCopy{r.statement}; })
        .Property("Continue", [](const SubtitlesRequestInfo& r) {
            // Continue is a property whose value is a function, so a script writes info.Continue()
            // with a dot. The closure holds its own copy of the request, so a script can store it
            // and call it after the handler has returned, for instance when the player taps.
            return std::function<void()>([r] { r.CallContinue(); });
        });

    env.Class<MultipleChoiceRequestInfo>("Engine.Dialogue.MultipleChoiceRequestInfo")
        .Property("actor", [](const MultipleChoiceRequestInfo& r) { return r.actor.get(); })
        .Property("options", [](const MultipleChoiceRequestInfo& r) { return OptionMap{r.options}; })
        .Property("orderedOptions", [](const MultipleChoiceRequestInfo& r) { return OptionList{r.options}; })
        .Property("availableTime", [](const MultipleChoiceRequestInfo& r) { return r.availableTime; })
        .Property("showLastStatement", [](const MultipleChoiceRequestInfo& r) { return r.showLastStatement; })
        .Property("SelectOption", [](const MultipleChoiceRequestInfo& r) {
            // Works like Continue, with the number passed straight through: info.SelectOption(2)
            // ends in CallSelectOption(2). This is why the option tables carry each option's
            // index.
            return std::function<void(int)>([r](int index) { r.CallSelectOption(index); });
        });

    env.Class<DialogueActor>("Engine.Dialogue.DialogueActor")
        .Base<engine::Behaviour>()
        .Field("actorName", &DialogueActor::actorName)
        .Method("ActorName", &DialogueActor::ActorName);

    // Only actorName can be written; id, status and the connections are read-only, so scripts can
    // watch a graph's progress through a node without altering it here.
    env.Class<Node>("Engine.Dialogue.Node")
        .Property("id", [](const Node& n) { return n.id(); })
        .Field("actorName", &Node::actorName)
        .Property("status", [](const Node& n) { return n.status(); })
        .Property("DLGTree", [](const Node& n) { return n.DLGTree(); })
        .Property("finalActor", [](const Node& n) { return n.finalActor(); })
        .Property("outConnectionCount",
                  [](const Node& n) { return static_cast<int>(n.outConnections().size()); })
        .Property("typeName", [](const Node& n) { return std::string(n.TypeName()); });
    // The getter returns a clone and the setter copies in, so a change takes three steps: s =
    // node.statement, s.text = "x", node.statement = s. Writing node.statement.text = "x" alone
    // alters a temporary copy and leaves the node as it was.
    env.Class<StatementNode>("Engine.Dialogue.StatementNode")
        .Base<Node>()
        .Property(
            "statement", [](const StatementNode& n) { return CopyOf(n.statement); },
            [](StatementNode& n, const Statement& s) { n.statement = s; });
    env.Class<ActionNode>("Engine.Dialogue.ActionNode")
        .Base<Node>()
        .Property("action", [](const ActionNode& n) { return n.action.get(); });
    env.Class<ConditionNode>("Engine.Dialogue.ConditionNode")
        .Base<Node>()
        .Property("condition", [](const ConditionNode& n) { return n.condition.get(); });
    env.Class<ProbabilitySelector>("Engine.Dialogue.ProbabilitySelector")
        .Base<Node>()
        .Property("optionCount",
                  [](const ProbabilitySelector& n) { return static_cast<int>(n.options.size()); });
    env.Class<FinishNode>("Engine.Dialogue.FinishNode").Base<Node>().Field("success", &FinishNode::success);

    env.Class<Task>("Engine.Dialogue.Task")
        .Property("agent", [](const Task& t) { return t.agent(); })
        .Property("blackboard", [](const Task& t) { return t.blackboard(); })
        .Property("ownerNode", [](const Task& t) { return t.ownerNode(); })
        .Property("info", [](const Task& t) { return t.info(); });
    // A success flag left out counts as true: task:EndAction() ends as a success, and a failure
    // has to be given as task:EndAction(false). The optional parameter is needed because a C++
    // default argument is not part of the type a binding sees.
    env.Class<ActionTask>("Engine.Dialogue.ActionTask")
        .Base<Task>()
        .Property("isRunning", [](const ActionTask& t) { return t.isRunning(); })
        .Property("status", [](const ActionTask& t) { return t.status(); })
        .Property("elapsedTime", [](const ActionTask& t) { return t.elapsedTime(); })
        .Method("EndAction",
                [](ActionTask& t, std::optional<bool> success) { t.EndAction(success.value_or(true)); });
    env.Class<ConditionTask>("Engine.Dialogue.ConditionTask")
        .Base<Task>()
        .Field("invert", &ConditionTask::invert)
        .Method("CheckOnce", &ConditionTask::CheckOnce);

    // StartDialogue is bound four times so that a script can leave out the actor, the callback or
    // both; the arguments given select the form. Stop without an argument reports success, and
    // Continue without one passes index 0.
    env.Class<DialogueTree>("Engine.Dialogue.DialogueTree")
        .Field("name", &DialogueTree::name)
        .Property("blackboard", [](const DialogueTree& t) { return t.blackboard(); })
        .Property("isRunning", [](const DialogueTree& t) { return t.isRunning(); })
        .Property("isPaused", [](const DialogueTree& t) { return t.isPaused(); })
        .Property("currentNode", [](const DialogueTree& t) { return t.currentNode(); })
        .Property("primaryNode", [](const DialogueTree& t) { return t.primaryNode(); })
        .Property("instigator", [](const DialogueTree& t) { return t.instigator(); })
        .Property("nodeCount", [](const DialogueTree& t) { return static_cast<int>(t.allNodes().size()); })
        .Method("GetNode", [](const DialogueTree& t, std::string_view id) { return t.FindNode(id); })
        .Method("StartDialogue", [](DialogueTree& t) { t.StartDialogue(); })
        .Method("StartDialogue",
                [](DialogueTree& t, std::function<void(bool)> onFinish) {
                    // With a callback alone, null stands in for the actor.
                    t.StartDialogue(nullptr, std::move(onFinish));
                })
        .Method("StartDialogue", [](DialogueTree& t, DialogueActor* actor) { t.StartDialogue(actor); })
        .Method("StartDialogue",
                [](DialogueTree& t, DialogueActor* actor, std::function<void(bool)> onFinish) {
                    t.StartDialogue(actor, std::move(onFinish));
                })
        .Method("Pause", &DialogueTree::Pause)
        .Method("Resume", &DialogueTree::Resume)
        .Method("Stop", [](DialogueTree& t, std::optional<bool> success) { t.Stop(success.value_or(true)); })
        .Method("Continue", [](DialogueTree& t, std::optional<int> index) { t.Continue(index.value_or(0)); })
        .Method("SetActorReference", &DialogueTree::SetActorReference)
        .Method("GetActorReference", &DialogueTree::GetActorReference);

    env.Class<DialogueTreeController>("Engine.Dialogue.DialogueTreeController")
        .Base<engine::Behaviour>()
        .Property("dialogue", [](DialogueTreeController& c) { return c.dialogue(); })
        .Property("blackboard", [](DialogueTreeController& c) { return c.blackboard(); })
        .Property("isRunning", [](const DialogueTreeController& c) { return c.isRunning(); })
        .Property("isPaused", [](const DialogueTreeController& c) { return c.isPaused(); })
        .Method("LoadGraph",
                [](DialogueTreeController& c,
                   std::string_view json) -> std::tuple<bool, std::optional<std::string>> {
                    // A graph that fails to load does not raise a Lua error. The script gets two
                    // results, true and nil or false and the error text, and has to test the first
                    // before starting the dialogue.
                    base::Status loaded = c.LoadGraph(json);
                    if (loaded) return {true, std::nullopt};
                    return {false, loaded.error()};
                })
        .Method("StartDialogue", [](DialogueTreeController& c) { c.StartDialogue(); })
        .Method("StartDialogue",
                [](DialogueTreeController& c, std::function<void(bool)> onFinish) {
                    c.StartDialogue(std::move(onFinish));
                })
        .Method("StopDialogue", [](DialogueTreeController& c,
                                   std::optional<bool> success) { c.StopDialogue(success.value_or(true)); })
        .Method("PauseDialogue", &DialogueTreeController::PauseDialogue)
        .Method("ResumeDialogue", &DialogueTreeController::ResumeDialogue);
}

// The members both line kinds have.
template <typename T>
void BindLineMembers(Framework::Lua::ClassBuilder<T>& cls) {
    // Puts LocalizedLine's members directly on each concrete class and names Statement as the
    // base, with no Lua class in between. The template keyword is required because the type of cls
    // depends on T.
    cls.template Base<Statement>()
        .Property("name", &T::name, &T::SetName)
        .Property("head", &T::head, &T::SetHead)
        .Property("isLocalizationEnabled", &T::isLocalizationEnabled, &T::SetIsLocalizationEnabled)
        .Property("nameID", &T::nameID, &T::SetNameID)
        .Property("textID", &T::textID, &T::SetTextID)
        .Method("Localize", &T::Localize);
}

void BindStatements(LuaEnv& env) {
    using PCS = PhoneChatStatement;
    // The builder is kept in a variable so that BindLineMembers can add the shared members before
    // the class's own are chained on.
    auto chat = env.Class<PCS>("PhoneChatStatement");
    BindLineMembers(chat);
    // IsNoteData on the class and NoteData on any line reach the same flag; the lambdas are there
    // to read it by value and to assign through the reference. GetUid only returns a new number
    // and stores nothing, so a script must assign it to a line's uid itself.
    chat.Constructor<>()
        .Constructor<std::string>()
        .StaticProperty(
            "IsNoteData", [] { return PCS::IsNoteData(); }, [](bool v) { PCS::IsNoteData() = v; })
        .Static("GetUid", &PCS::GetUid)
        .Property(
            "NoteData", [](const PCS&) { return PCS::IsNoteData(); },
            [](PCS&, bool v) { PCS::IsNoteData() = v; })
        .Property("uid", &PCS::uid, &PCS::SetUid)
        .Property("autoFiniash", &PCS::autoFiniash, &PCS::SetAutoFiniash)
        .Property("specialType", &PCS::specialType, &PCS::SetSpecialType)
        .Property("happens", &PCS::happens, &PCS::SetHappens)
        .Property("parameters", &PCS::parameters, &PCS::SetParameters);

    // TalkStatement inherits Statement's constructors, so it offers the longer forms too;
    // PhoneChatStatement declares only the empty and the text form.
    auto talk = env.Class<TalkStatement>("TalkStatement");
    BindLineMembers(talk);
    talk.Constructor<>()
        .Constructor<std::string>()
        .Constructor<std::string, engine::Handle<engine::Object>>()
        .Constructor<std::string, engine::Handle<engine::Object>, std::string>();
}

void BindNodesAndTasks(LuaEnv& env) {
    // The setter's parameter type fixes which kind fits: this node takes a PhoneChatStatement and
    // StatementTalk takes a TalkStatement. Neither class derives from the other, so they cannot be
    // swapped.
    env.Class<StatementNodeLocalization>("StatementNodeLocalization")
        .Base<Node>()
        .Property(
            "statement", [](const StatementNodeLocalization& n) { return CopyOf(n.statement); },
            [](StatementNodeLocalization& n, const PhoneChatStatement& s) { n.statement = s; });
    env.Class<StatementTalk>("StatementTalk")
        .Base<Node>()
        .Property(
            "statement", [](const StatementTalk& n) { return CopyOf(n.statement); },
            [](StatementTalk& n, const TalkStatement& s) { n.statement = s; });

    using Choice = PhoneChatMultipleChoiceNode;
    // AddChoice appends a choice made from the given statement, so its index for
    // GetChoiceStatement is the choiceCount read just before the call.
    env.Class<Choice>("PhoneChatMultipleChoiceNode")
        .Base<Node>()
        .Field("availableTime", &Choice::availableTime)
        .Field("saySelection", &Choice::saySelection)
        .Property("choiceCount", [](const Choice& n) { return static_cast<int>(n.availableChoices.size()); })
        .Method("GetChoiceStatement",
                [](const Choice& n, int i) -> std::optional<StatementCopy> {
                    // Indices count from 0, unlike Lua sequences: with three choices 0, 1 and 2
                    // are valid, while -1 and 3 return nil. A script loop should run from 0 to
                    // choiceCount - 1.
                    if (i < 0 || static_cast<size_t>(i) >= n.availableChoices.size()) return std::nullopt;
                    return CopyOf(n.availableChoices[static_cast<size_t>(i)].statement);
                })
        .Method("AddChoice",
                [](Choice& n, const PhoneChatStatement& s) { n.availableChoices.emplace_back(s); });

    using Selector = PhoneChatProbabilitySelector;
    // Bases are listed from the nearest up, ProbabilitySelector and then Node, and the tasks below
    // follow the same pattern. uid and recordId sit in wrappers with value and SetValue, so the
    // lambdas unwrap them and scripts see plain integers.
    env.Class<Selector>("PhoneChatProbabilitySelector")
        .Base<ProbabilitySelector>()
        .Base<Node>()
        .Property(
            "uid", [](const Selector& n) { return n.uid.value(); },
            [](Selector& n, int v) { n.uid.SetValue(v); })
        .Property(
            "recordId", [](const Selector& n) { return n.recordId.value(); },
            [](Selector& n, int v) { n.recordId.SetValue(v); });

    // finishStatus is an ordinary member and is bound directly, while uid and waitTime need the
    // value and SetValue pair.
    env.Class<PhoneChatWait>("PhoneChatWait")
        .Base<ActionTask>()
        .Base<Task>()
        .Property(
            "uid", [](const PhoneChatWait& t) { return t.uid.value(); },
            [](PhoneChatWait& t, int v) { t.uid.SetValue(v); })
        .Property(
            "waitTime", [](const PhoneChatWait& t) { return t.waitTime.value(); },
            [](PhoneChatWait& t, float v) { t.waitTime.SetValue(v); })
        .Field("finishStatus", &PhoneChatWait::finishStatus);

    using Award = PhoneChatAwardActionTask;
    // happens and parameters cross as whole lists of strings copied on each read. To add an entry,
    // a script reads the list, appends to it and assigns it back; appending to the returned list
    // alone does not reach the task.
    env.Class<Award>("PhoneChatAwardActionTask")
        .Base<ActionTask>()
        .Base<Task>()
        .Property(
            "statementId", [](const Award& t) { return t.statementId.value(); },
            [](Award& t, int v) { t.statementId.SetValue(v); })
        .Property(
            "happens", [](const Award& t) { return t.happens.value(); },
            [](Award& t, std::vector<std::string> v) { t.happens.SetValue(std::move(v)); })
        .Property(
            "parameters", [](const Award& t) { return t.parameters.value(); },
            [](Award& t, std::vector<std::string> v) { t.parameters.SetValue(std::move(v)); })
        .Property(
            "autoFiniash", [](const Award& t) { return t.autoFiniash.value(); },
            [](Award& t, bool v) { t.autoFiniash.SetValue(v); })
        .Field("finishStatus", &Award::finishStatus);

    using Boss = PhoneChatBossCheckTask;
    // Only the three parameters are bound here; invert and CheckOnce come to scripts from the
    // ConditionTask base.
    env.Class<Boss>("PhoneChatBossCheckTask")
        .Base<ConditionTask>()
        .Base<Task>()
        .Property(
            "uid", [](const Boss& t) { return t.uid.value(); }, [](Boss& t, int v) { t.uid.SetValue(v); })
        .Property(
            "bossId", [](const Boss& t) { return t.bossId.value(); },
            [](Boss& t, int v) { t.bossId.SetValue(v); })
        .Property(
            "bossInScene", [](const Boss& t) { return t.bossInScene.value(); },
            [](Boss& t, bool v) { t.bossInScene.SetValue(v); });

    // lookTo is wrapped twice, a handle inside a parameter, so the getter unwraps both layers to a
    // plain Transform pointer.
    env.Class<LocatePosition>("LocatePosition")
        .Base<ActionTask>()
        .Base<Task>()
        .Property(
            "lookTo", [](const LocatePosition& t) { return t.lookTo.value().get(); },
            [](LocatePosition& t, engine::Transform* v) {
                // The raw pointer from Lua is turned back into a handle before it is stored, to
                // match the parameter's type.
                t.lookTo.SetValue(engine::Handle<engine::Transform>(v));
            })
        .Field("showMoving", &LocatePosition::showMoving);

    // Instance is a property without a setter, so scripts read DialogueTreeUtil.Instance without
    // parentheses and cannot replace it. InitDialogueTree is called on the class itself.
    env.Class<DialogueTreeUtil>("DialogueTreeUtil")
        .StaticProperty("Instance", [] { return DialogueTreeUtil::Instance(); })
        .Static("InitDialogueTree", &DialogueTreeUtil::InitDialogueTree);
}

void BindSceneHelperDialogue(LuaEnv& env) {
    using SH = SceneHelper;
    using TreeHandler = std::function<void(DialogueTree*)>;
    // For the five event functions the second argument may be left out and then counts as false,
    // which is why they are wrapped in lambdas. Scripts reach these functions by the strings given
    // here, so the spelling of each, odd or not, has to stay as long as a script uses it.
    env.Class<SH>("Common.Utils.SceneHelper")
        .Static("OnDialogueStarted",
                [](TreeHandler h, std::optional<bool> del) {
                    SH::OnDialogueStarted(std::move(h), del.value_or(false));
                })
        .Static("OnDialoguePaused",
                [](TreeHandler h, std::optional<bool> del) {
                    SH::OnDialoguePaused(std::move(h), del.value_or(false));
                })
        .Static("OnDialogueFinished",
                [](TreeHandler h, std::optional<bool> del) {
                    SH::OnDialogueFinished(std::move(h), del.value_or(false));
                })
        .Static("OnSubtitlesRequest",
                [](std::function<void(const SubtitlesRequestInfo&)> h, std::optional<bool> del) {
                    SH::OnSubtitlesRequest(std::move(h), del.value_or(false));
                })
        .Static("OnMultipleChoiceRequest",
                [](std::function<void(const MultipleChoiceRequestInfo&)> h, std::optional<bool> del) {
                    SH::OnMultipleChoiceRequest(std::move(h), del.value_or(false));
                })
        .Static("SetDTBlockboard", [](DialogueTree* tree, std::string_view name,
                                      VarValue value) { SH::SetDTBlockboard(tree, name, value); })
        .Static("SetGraphBlackboardValue",
                [](Blackboard* bb, std::string_view name, VarValue value) {
                    // The value has already passed through the blackboard conversion above, so an
                    // integer beyond 32 bits or an unsupported type raises an error before this
                    // call is made.
                    SH::SetGraphBlackboardValue(bb, name, value);
                })
        .Static("GetGraphBloackboardValue", &SH::GetGraphBloackboardValue)
        .Static("StartDialogueTree", &SH::StartDialogueTree);
}

}  // namespace

// Takes no LuaEnv, so it can also run without scripting. The names match the Lua class names in
// BindNodesAndTasks, but the two lists are kept by hand: a new node or task needs a line here to
// be known to the engine's type registry and a binding there to be usable from scripts.
void RegisterDialogueTypes() {
    engine::ComponentTypes::Register<DialogueActor>();
    engine::ComponentTypes::Register<DialogueTreeController>();
    DialogueTypes::RegisterNode<StatementNodeLocalization>("StatementNodeLocalization");
    DialogueTypes::RegisterNode<StatementTalk>("StatementTalk");
    DialogueTypes::RegisterNode<PhoneChatMultipleChoiceNode>("PhoneChatMultipleChoiceNode");
    DialogueTypes::RegisterNode<PhoneChatProbabilitySelector>("PhoneChatProbabilitySelector");
    DialogueTypes::RegisterAction<PhoneChatWait>("PhoneChatWait");
    DialogueTypes::RegisterAction<PhoneChatAwardActionTask>("PhoneChatAwardActionTask");
    DialogueTypes::RegisterAction<LocatePosition>("LocatePosition");
    DialogueTypes::RegisterCondition<PhoneChatBossCheckTask>("PhoneChatBossCheckTask");
}

void BindDialogue(LuaEnv& env) {
    RegisterDialogueTypes();  // graphs loaded from scripts know the phone-chat types
    // Goes ahead of the next two calls because their classes name Statement, Node,
    // ProbabilitySelector and the task classes as bases, and those are bound here.
    BindRuntime(env);
    BindStatements(env);
    BindNodesAndTasks(env);
    BindSceneHelperDialogue(env);
}

}  // namespace Common::Utils
