#pragma once
// The scene dialogue tests' fixture: an engine, the Lua host with the scene module's
// classes (script events reach a dispatcher the test writes in Lua), and a presenter
// that writes down what the dialogue shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/dialogue/DialogueTree.h"
#include "engine/dialogue/GraphLoader.h"
#include "localisation/LocalizationManager.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scene/SceneLua.h"
#include "scene/dialogue/DialogueLua.h"

namespace scenetest {

using namespace engine::dialogue;

class DialogueFixture : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Common::Utils::RegisterDialogueTypes();
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        LuaManager::Instance()->InitLuaEnv();
        DialogueTree::OnDialogueFinished().Add([this](DialogueTree*) { journal.push_back("finished"); });
        DialogueTree::OnSubtitlesRequest().Add([this](const SubtitlesRequestInfo& info) {
            journal.push_back("say:" + info.statement->text);
            said.push_back(info);
            if (answerAtOnce) info.CallContinue();
        });
        DialogueTree::OnMultipleChoiceRequest().Add([this](const MultipleChoiceRequestInfo& info) {
            std::string line = "choose:";
            for (const auto& o : info.options)
                line += o.statement->text + "=" + std::to_string(o.index) + ",";
            journal.push_back(line);
            asked.push_back(info);
        });
    }

    Framework::Lua::LuaEnv& Lua() { return *LuaManager::Instance()->LuaEnv(); }
    void Run(const std::string& chunk) {
        auto r = Lua().DoString(chunk);
        ASSERT_TRUE(r) << r.error();
    }
    std::vector<std::string> Strings(const char* global) {
        auto v = Lua().GetGlobal<std::vector<std::string>>(global);
        EXPECT_TRUE(v) << v.error();
        return v ? *v : std::vector<std::string>{};
    }

    std::unique_ptr<DialogueTree> Load(const std::string& json) {
        auto tree = LoadDialogueTree(json);
        EXPECT_TRUE(tree) << tree.error();
        return tree ? std::move(*tree) : std::make_unique<DialogueTree>();
    }
    void Start(DialogueTree& tree) {
        tree.StartDialogue(nullptr, [this](bool success) { results.push_back(success); });
    }

    // Makes `keys` -> `values` the current text table.
    static void UseTexts(const std::string& recordJson) {
        content::TextAsset table("Table", recordJson);
        LocalizationManager::Instance()->LoadLocalizedTextCompleted(&table);
    }

    std::vector<std::string> journal;
    std::vector<SubtitlesRequestInfo> said;
    std::vector<MultipleChoiceRequestInfo> asked;
    std::vector<bool> results;
    bool answerAtOnce = false;
    engine::LogCapture log;
};

}  // namespace scenetest
