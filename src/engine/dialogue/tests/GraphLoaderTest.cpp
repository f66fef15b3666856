/*
 * Checks that JSON dialogue graphs turn into runnable trees and that broken ones come back as an
 * error text. kGraph feeds the first two tests, which load it, start it and compare what the
 * fixture's journal gathered with the expected lines. The later tests bring small graphs of their
 * own for error places, size limits, audio lookup and a graph held inside an object tree. Where a
 * conversation runs, answerAtOnce is set first and the journal is read straight after the start,
 * so the whole conversation has to finish within the starting call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectTree.h"
#include "engine/core/Random.h"
#include "engine/dialogue/DialogueTreeController.h"
#include "engine/dialogue/GraphLoader.h"
#include "engine/dialogue/tests/DialogueTestSupport.h"

namespace dialoguetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using GraphLoaderTest = DialogueTest;

// Listing pick before hello shows that start, not position, chooses the first node, and that next
// may name nodes that come later. check follows its first connection when met is true and its
// second when it is false, so the value given here leads to pick. There the inverted condition
// lets option 1 take part.
constexpr const char* kGraph = R"({
  "name": "intro",
  "$comment": "keys starting with $ or _ are notes",
  "variables": [
    {"name": "player", "value": "Ann"},
    {"name": "met", "type": "Bool", "value": false},
    {"name": "weight", "type": "Float", "value": 3}
  ],
  "start": "hello",
  "nodes": [
    {"id": "pick", "type": "ProbabilitySelector",
     "options": [{"weight": 1}, {"weight": {"var": "weight"}, "condition": {"type": "CheckBoolean", "value": {"var": "met"}, "invert": true}}],
     "next": ["a", "b"]},
    {"id": "hello", "type": "StatementNode", "statement": {"text": "Hello [player]", "meta": "m"}, "next": ["check"]},
    {"id": "check", "type": "ConditionNode", "condition": {"type": "CheckBoolean", "value": {"var": "met"}},
     "next": ["end", "pick"]},
    {"id": "a", "type": "StatementNode", "statement": {"text": "A"}},
    {"id": "b", "type": "StatementNode", "statement": {"text": "B"}, "next": ["end"]},
    {"id": "end", "type": "FinishNode", "success": false}
  ]
})";

TEST_F(GraphLoaderTest, AGraphLoadsWithItsVariablesNodesAndConnections) {
    auto loaded = LoadDialogueTree(kGraph);
    ASSERT_TRUE(loaded) << loaded.error();
    // The reference does not own the tree; loaded does, and has to stay in scope while the tree is
    // used.
    DialogueTree& tree = **loaded;
    EXPECT_EQ(tree.name, "intro");
    EXPECT_EQ(tree.primaryNode()->id(), "hello");
    // The JSON holds the integer 3, but the declared type Float makes the stored value 3.0f.
    EXPECT_EQ(tree.blackboard()->GetVariable("weight")->value(), VarValue(3.0f));
    ASSERT_EQ(tree.FindNode("pick")->outConnections().size(), 2u);
    // Connections keep the order of next, so index 1 is b. Only pick names b, which makes it the
    // source of b's first incoming connection.
    EXPECT_EQ(tree.FindNode("pick")->outConnections()[1]->targetNode->id(), "b");
    EXPECT_EQ(tree.FindNode("b")->inConnections()[0]->sourceNode->id(), "pick");

    // r = 2 of 4: past option 0 (weight 1), inside option 1 (weight 3 from the board).
    engine::ScopedRandomSource r([](float, float) { return 2.0f; });
    answerAtOnce = true;
    Start(tree);
    // The list has to match exactly and in order, so a stray line from node a would fail the test
    // too.
    EXPECT_THAT(journal, ElementsAre("started", "say:Hello Ann", "say:B", "finished"));
    EXPECT_THAT(results, ElementsAre(false));  // the finish node's result
}

TEST_F(GraphLoaderTest, BoundParametersFollowTheBlackboard) {
    auto loaded = LoadDialogueTree(kGraph);
    ASSERT_TRUE(loaded) << loaded.error();
    DialogueTree& tree = **loaded;
    // The value changes after loading and before the start. The condition is bound to the variable
    // rather than to the false it had in the JSON, so it now sees true.
    tree.blackboard()->SetVariableValue("met", VarValue(true));
    answerAtOnce = true;
    Start(tree);
    // met: the condition node goes straight to the end
    EXPECT_THAT(journal, ElementsAre("started", "say:Hello Ann", "finished"));
}

TEST_F(GraphLoaderTest, BadGraphsAreRefusedWithThePlaceNamed) {
    // One bad graph and a piece of the error it must produce. Only a substring is compared, so
    // text around it can change without touching the table.
    struct Case {
        std::string json;
        const char* message;
    };
    // 300 opening and 300 closing brackets balance, so the text is well formed and only its depth
    // can be the reason for refusing it.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const Case cases[] = {
        {"{", "JSON parse error"},
        {deep, "nested too deeply"},
        {R"([])", "dialogue graph: an object expected"},
        {R"({})", "dialogue graph.nodes: an array of nodes expected"},
        {R"({"nodes": [{"id": "a", "type": "Nope"}]})", "nodes[0].type: no node type 'Nope'"},
        {R"({"nodes": [{"type": "StatementNode"}]})", "nodes[0]: a node needs an \"id\""},
        {R"({"nodes": [{"id": "a", "type": "FinishNode"}, {"id": "a", "type": "FinishNode"}]})",
         "nodes[1].id: node id 'a' is used twice"},
        {R"({"nodes": [{"id": "a", "type": "StatementNode", "next": ["zz"]}]})",
         "nodes[0].next[0]: no node 'zz'"},
        {R"({"nodes": [{"id": "a", "type": "StatementNode", "next": ["a", "a"]}]})",
         "StatementNode 'a' takes at most 1 outgoing connection(s)"},
        {R"({"nodes": [{"id": "a", "type": "StatementNode", "statement": {"text": 3}}]})",
         "nodes[0].statement.text: a string expected, got a number"},
        {R"({"nodes": [{"id": "a", "type": "StatementNode", "colour": 1}]})", "nodes[0].colour: unknown key"},
        {R"({"nodes": [{"id": "a", "type": "ActionNode", "action": {"type": "Nope"}}]})",
         "nodes[0].action.type: no action task type 'Nope'"},
        {R"({"nodes": [{"id": "a", "type": "ConditionNode", "condition": {"type": "CheckBoolean", "value": {"var": 1}}}]})",
         "nodes[0].condition.value: a parameter object is"},
        {R"({"nodes": [{"id": "a", "type": "ProbabilitySelector", "options": [{"weight": "heavy"}]}]})",
         "nodes[0].options[0].weight: a number or {\"var\": name} expected"},
        {R"({"variables": [{"name": "n", "type": "Int", "value": 1.5}], "nodes": []})",
         "variables[0].value: does not fit a Int variable"},
        {R"({"variables": [{"name": "n", "value": 1}, {"name": "n", "value": 2}], "nodes": []})",
         "variable 'n' is declared twice"},
        {R"({"start": "x", "nodes": []})", "dialogue graph.start: no node 'x'"},
    };
    for (const Case& c : cases) {
        auto loaded = LoadDialogueTree(c.json);
        // A graph that loads by mistake ends the test here, because the next line needs an error
        // to read. A wrong message only records a failure, and the remaining cases still run.
        ASSERT_FALSE(loaded) << c.json;
        EXPECT_THAT(loaded.error(), HasSubstr(c.message)) << c.json;
    }
}

TEST_F(GraphLoaderTest, SizeLimitsAreKept) {
    GraphLoadOptions small;
    small.maxNodes = 2;
    auto tooMany = LoadDialogueTree(
        R"({"nodes": [{"id": "a", "type": "FinishNode"}, {"id": "b", "type": "FinishNode"}, {"id": "c", "type": "FinishNode"}]})",
        small);
    ASSERT_FALSE(tooMany);
    EXPECT_THAT(tooMany.error(), HasSubstr("3 nodes, at most 2"));
    small.maxBytes = 10;
    // This text has 13 characters against a limit of 10. Its empty node list is within maxNodes,
    // still 2, so only the byte limit can refuse it.
    EXPECT_FALSE(LoadDialogueTree(R"({"nodes": []})", small));
}

TEST_F(GraphLoaderTest, AnAudioAddressIsResolvedThroughTheOptions) {
    auto* clip = engine::GameObject::Create("Clip");
    GraphLoadOptions options;
    // A null result means the asset was not found. That does not fail the load: node b ends up
    // with null audio and the address is logged.
    options.resolveAsset = [&](std::string_view address) -> engine::Object* {
        return address == "Assets/Audio/hi.wav" ? clip : nullptr;
    };
    auto loaded = LoadDialogueTree(
        R"({"nodes": [{"id": "a", "type": "StatementNode", "statement": {"text": "hi", "audio": "Assets/Audio/hi.wav"}},
                      {"id": "b", "type": "StatementNode", "statement": {"text": "hi", "audio": "Assets/Audio/gone.wav"}}]})",
        options);
    ASSERT_TRUE(loaded) << loaded.error();
    // The casts rely on both nodes being declared as StatementNode in the JSON above.
    EXPECT_EQ(static_cast<StatementNode*>((*loaded)->FindNode("a"))->statement.audio.get(), clip);
    EXPECT_EQ(static_cast<StatementNode*>((*loaded)->FindNode("b"))->statement.audio.get(), nullptr);
    EXPECT_TRUE(log.Contains("asset 'Assets/Audio/gone.wav' is not loaded"));
}

TEST_F(GraphLoaderTest, AControllerInAnObjectTreeCarriesItsGraphInline) {
    // The type has to be registered before the tree is instantiated, so that its name in the JSON
    // can lead to the component.
    engine::ComponentTypes::Register<DialogueTreeController>();
    // The second piece closes what the first opened: after the graph's own brace come those of
    // fields, the component, the component list and the object.
    const std::string tree =
        std::string(
            R"({"name": "Chat", "components": [{"type": "DialogueTreeController", "fields": {"graph": )") +
        R"({"nodes": [{"id": "a", "type": "StatementNode", "statement": {"text": "inline"}}]}}}]})";
    auto spec = engine::ParseObjectTree(tree);
    ASSERT_TRUE(spec) << spec.error();
    engine::GameObject* go = engine::InstantiateTree(*spec);
    ASSERT_NE(go, nullptr);
    auto* controller = go->GetComponent<DialogueTreeController>();
    ASSERT_NE(controller, nullptr);
    answerAtOnce = true;
    controller->StartDialogue();
    EXPECT_THAT(journal, ElementsAre("started", "say:inline", "finished"));
    // A copy builds a tree of its own.
    engine::GameObject* copy = engine::Instantiate(*go, nullptr, false);
    auto* other = copy->GetComponent<DialogueTreeController>();
    // A null tree would also differ from the first controller's, so null is ruled out before the
    // two are compared.
    ASSERT_NE(other->dialogue(), nullptr);
    EXPECT_NE(other->dialogue(), controller->dialogue());
}

}  // namespace
}  // namespace dialoguetest
