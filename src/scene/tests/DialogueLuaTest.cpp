/*
 * Checks dialogue graphs from the Lua side and against the project's own documentation. Code
 * samples are pulled out of the Markdown files and run or loaded as they stand, so an edit to
 * those pages can break these tests. The last test drives a controller's blackboard from a Lua
 * chunk, then returns to C++ to step the engine and look at a stale handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Files.h"
#include "scene/tests/DialogueTestFixture.h"
#include "scripting/testing/DocExamples.h"

namespace scenetest {
namespace {

// A failed read is recorded as a test failure but still returns an empty string, so the caller
// needs its own check before using the text.
std::string ReadDoc(const char* name) {
    auto text = base::ReadFile(std::string(STOREY_SOURCE_DIR) + "/docs/" + name);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

// The first ```json block after `heading` in a Markdown text ("" without one).
std::string FirstJsonBlockAfter(const std::string& markdown, const std::string& heading) {
    // The newlines on both sides make the heading match a whole line, so a longer heading with the
    // same beginning is passed over.
    const size_t section = markdown.find("\n" + heading + "\n");
    if (section == std::string::npos) return "";
    const size_t open = markdown.find("\n```json\n", section);
    if (open == std::string::npos) return "";
    // 9 is the length of the opening fence with its two newlines: 1 + 3 + 4 + 1.
    const size_t begin = open + 9;
    const size_t end = markdown.find("\n```\n", begin);
    return end == std::string::npos ? "" : markdown.substr(begin, end - begin);
}

class DialogueLuaTest : public DialogueFixture {};

TEST_F(DialogueLuaTest, TheExamplesInTheLuaApiRun) {
    const auto examples = Framework::Lua::testing::LuaBlocks(
        STOREY_SOURCE_DIR "/docs/lua-api.md",
        [](const std::string& h) { return h.rfind("### Dialogues", 0) == 0; });
    ASSERT_EQ(examples.size(), 2u);
    for (const std::string& example : examples) {
        // gtest has already called SetUp once, so tearing down first keeps the calls paired and
        // gives each example a fresh Lua state.
        TearDown();
        SetUp();
        auto r = Lua().DoString(example, "example");
        EXPECT_TRUE(r) << r.error() << "\n" << example;
    }
}

TEST_F(DialogueLuaTest, TheGraphInTheContentFormatLoads) {
    const std::string graph = FirstJsonBlockAfter(ReadDoc("content-format.md"), "## Dialogue graphs");
    ASSERT_FALSE(graph.empty());
    auto tree = LoadDialogueTree(graph);
    ASSERT_TRUE(tree) << tree.error();
    EXPECT_EQ((*tree)->primaryNode()->id(), "hello");
    EXPECT_EQ((*tree)->blackboard()->variables().size(), 4u);
}

TEST_F(DialogueLuaTest, BlackboardValuesCrossFromLuaWithTheirTypes) {
    Run(R"(
        local go = Engine.GameObject("Board")
        local chat = go:AddComponent("DialogueTreeController")
        assert(chat:LoadGraph('{"variables": [{"name": "n", "type": "Int", "value": 1}], "nodes": []}'))
        local bb = chat.blackboard
        bb:SetVariableValue("where", Engine.Vector3(1, 2, 3))
        bb:SetVariableValue("who", go)
        bb:SetVariableValue("list", {"a", "b"})
        bb:SetVariableValue("ratio", 0.5)
        assert(bb:GetValue("where") == Engine.Vector3(1, 2, 3))
        assert(bb:GetValue("who") == go)
        assert(bb:GetValue("list")[2] == "b")
        assert(bb:GetVariable("ratio").varType == "Float")
        assert(bb:SetVariableValue("n", 2.5) == nil, "an Int keeps its type")
        assert(bb:GetValue("n") == 1)
        local ok, err = pcall(bb.SetVariableValue, bb, "big", math.maxinteger)
        assert(not ok and err:find("integer beyond 32 bits"), err)
        ok, err = pcall(bb.SetVariableValue, bb, "f", print)
        assert(not ok and err:find("a blackboard value"), err)
        kept = chat.dialogue
        Engine.Object.Destroy(go)
    )");
    // The chunk left the dialogue in the global `kept` and destroyed its object. One step later,
    // reading it must raise a Lua error, which pcall turns into false plus a message.
    engine_->Step();
    auto r = Lua().DoString("return pcall(function() return kept.isRunning end)");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_FALSE((*r)[0].AsBool(true));
    EXPECT_NE((*r)[1].AsString().find("destroyed"), std::string::npos) << (*r)[1].AsString();
}

}  // namespace
}  // namespace scenetest
