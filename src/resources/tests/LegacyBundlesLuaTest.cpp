// The legacy bundle manager from the scripts, over the sample content packed in
// the legacy layout (storey pack --legacy) into the streaming assets: the script
// tests/lua/legacy_bundles.lua and the examples of docs/lua-api.md.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/testing/TempDir.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "lua/EngineBindings.h"
#include "lua/RenderBindings.h"
#include "lua/LuaManager.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/AssetsBundleManager.h"
#include "resources/ResManager.h"
#include "resources/ResourcesLua.h"
#include "scripting/LuaBridge.h"
#include "scripting/testing/DocExamples.h"

namespace fs = std::filesystem;

namespace {

// Builds the sample content in the legacy layout, serves it from a temporary streaming folder, and
// runs Lua against the bundle manager with a real engine underneath. SetUp goes in a fixed order:
// content, engine, binders, Lua environment, then the Test functions that scripts use to reach the
// log and the two folders. Loads over frames advance when Step is called, so both tests have to
// keep stepping until the callbacks have come. The log capture is shared by the scripts and the
// C++ checks.
class LegacyBundlesLuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        AssetsBundleManager::DestroyInstance();
        ResManager::DestroyInstance();
        content::build::BuildOptions build;
        build.legacyLayout = true;
        auto report = content::build::BuildContent(fs::path(STOREY_SOURCE_DIR) / "sample", dir.path() / "out", build);
        ASSERT_TRUE(report) << (report ? "" : report.error());
        fs::create_directories(dir.path() / "persistent");
        // The build output has more than one part to choose from; the manager reads its bundles
        // straight from the streaming folder, so the contents of "legacy" become that folder's top
        // level.
        fs::copy(dir.path() / "out" / "legacy", dir.path() / "streaming", fs::copy_options::recursive);
        engine::EngineOptions options;
        options.persistentDataPath = dir.path() / "persistent";
        options.streamingAssetsPath = dir.path() / "streaming";
        options.loadSettingsFiles = false;
        engineInstance = std::make_unique<engine::Engine>(options);
        // Services() hands back a reference, so this assignment changes the host's own list. It
        // has to come before InitLuaEnv, which sets up the environment the scripts see.
        auto& services = LuaManager::Services();
        // Pictures and materials are the engine's render classes.
        services.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindRender, &Framework::Lua::BindResources};
        host = LuaManager::Instance();
        host->InitLuaEnv();
        ASSERT_NE(host->LuaEnv(), nullptr);
        host->LuaEnv()
            ->Namespace("Test")
            .Function("LogContains", [this](std::string_view part) { return log.Contains(part); })
            .Function("StreamingAssets", [this] { return (dir.path() / "streaming").generic_string(); })
            .Function("Persistent", [this] { return (dir.path() / "persistent").generic_string(); });
    }
    void TearDown() override {
        // Both managers go while the engine still exists, and the next SetUp starts from fresh
        // ones.
        AssetsBundleManager::DestroyInstance();
        ResManager::DestroyInstance();
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    void Step() {
        engineInstance->Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // bundle reads run on workers
    }
    // Each comparison adds 0 or 1, so levels above Error count as well.
    size_t ErrorLines() const {
        size_t count = 0;
        for (const auto& entry : log.entries()) count += entry.level >= engine::LogLevel::Error;
        return count;
    }

    base::testing::TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    LuaManager* host = nullptr;
    engine::LogCapture log;
};

TEST_F(LegacyBundlesLuaTest, TheManagerFromAScript) {
    Framework::Lua::testing::RunScriptFile(*host->LuaEnv(),
                                           fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / "legacy_bundles.lua",
                                           [this] { Step(); });
}

TEST_F(LegacyBundlesLuaTest, TheExamplesInTheLuaApiRun) {
    const auto examples = Framework::Lua::testing::LuaBlocks(
        STOREY_SOURCE_DIR "/docs/lua-api.md",
        [](const std::string& h) { return h.rfind("### `AssetsBundleManager`", 0) == 0; });
    // Without this count, a renamed heading would give an empty list and the loop below would pass
    // without running anything.
    ASSERT_EQ(examples.size(), 2u);
    for (const std::string& example : examples) {
        auto ran = host->LuaEnv()->DoString(example, "example");
        EXPECT_TRUE(ran) << ran.error() << "\n" << example;
    }
    // The examples give the test no signal to wait for, hence a fixed run: 50 steps with at least
    // 200 microseconds each, 10 ms or more for the workers.
    for (int i = 0; i < 50; ++i) Step();  // the callbacks of the loads over frames
    EXPECT_EQ(ErrorLines(), 1u) << "only the refused name: " << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("refused bundle name ../outside"));
    EXPECT_TRUE(log.Contains("res_materials.pkg async load asset Outline.mat success!"));
}

}  // namespace
