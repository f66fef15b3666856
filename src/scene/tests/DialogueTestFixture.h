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
#include "engine/dialogue/testing/PresenterLog.h"
#include "localisation/LocalizationManager.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scene/SceneLua.h"
#include "scene/dialogue/DialogueLua.h"

namespace scenetest {

using namespace engine::dialogue;

class DialogueFixture : public engine::testing::HeadlessEngineTest,
                        public engine::dialogue::testing::PresenterLog {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Common::Utils::RegisterDialogueTypes();
        LuaManager::Services().binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        LuaManager::Instance()->InitLuaEnv();
        Subscribe(/*startAndPause=*/false);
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
    // Makes `keys` -> `values` the current text table.
    static void UseTexts(const std::string& recordJson) {
        content::TextAsset table("Table", recordJson);
        LocalizationManager::Instance()->LoadLocalizedTextCompleted(&table);
    }

    engine::LogCapture log;
};

}  // namespace scenetest
