#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/Files.h"
#include "scene/tests/DialogueTestFixture.h"

namespace scenetest {
namespace {

// The fenced blocks of `language` in a Markdown text whose first line starts with `tag`
// (or every one after `heading`, when a heading is given).
std::vector<std::string> FencedBlocks(const std::string& markdown, const std::string& language,
                                      const std::string& tag, const std::string& heading = {}) {
    std::vector<std::string> blocks;
    std::istringstream in(markdown);
    std::string line;
    bool inBlock = false;
    bool afterHeading = heading.empty();
    std::string block;
    while (std::getline(in, line)) {
        if (!inBlock && line.rfind("## ", 0) == 0 && !heading.empty()) afterHeading = line == heading;
        if (!inBlock && line == "```" + language) {
            inBlock = true;
            block.clear();
        } else if (inBlock && line == "```") {
            inBlock = false;
            if (afterHeading && (tag.empty() || block.rfind(tag, 0) == 0)) blocks.push_back(block);
        } else if (inBlock) {
            block += line + "\n";
        }
    }
    return blocks;
}

std::string ReadDoc(const char* name) {
    auto text = base::ReadFile(std::string(STOREY_SOURCE_DIR) + "/docs/" + name);
    EXPECT_TRUE(text) << text.error();
    return text ? *text : std::string();
}

class DialogueLuaTest : public DialogueFixture {};

TEST_F(DialogueLuaTest, TheExamplesInTheLuaApiRun) {
    const auto examples = FencedBlocks(ReadDoc("lua-api.md"), "lua", "-- dialogue example");
    ASSERT_EQ(examples.size(), 2u);
    for (const std::string& example : examples) {
        TearDown();
        SetUp();
        auto r = Lua().DoString(example, "example");
        EXPECT_TRUE(r) << r.error() << "\n" << example;
    }
}

TEST_F(DialogueLuaTest, TheGraphInTheContentFormatLoads) {
    const auto graphs = FencedBlocks(ReadDoc("content-format.md"), "json", "", "## Dialogue graphs");
    ASSERT_EQ(graphs.size(), 1u);
    auto tree = LoadDialogueTree(graphs[0]);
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
    engine_->Step();
    auto r = Lua().DoString("return pcall(function() return kept.isRunning end)");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 2u);
    EXPECT_FALSE((*r)[0].AsBool(true));
    EXPECT_NE((*r)[1].AsString().find("destroyed"), std::string::npos) << (*r)[1].AsString();
}

}  // namespace
}  // namespace scenetest
