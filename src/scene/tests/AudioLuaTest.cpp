// The audio manager from the scripts: Lua files under tests/lua, and the examples
// of docs/lua-api.md, run in an environment with the engine's, the scene
// module's and the resource classes, over the fixture's content package.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Files.h"
#include "lua/EngineBindings.h"
#include "lua/testing/ScriptRunner.h"
#include "resources/ResourcesLua.h"
#include "scene/SceneLua.h"
#include "scene/tests/AudioFixture.h"
#include "scripting/LuaBridge.h"

namespace {

using namespace audiotest;
using Framework::Lua::LuaEnv;

class AudioLuaTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        if (HasFatalFailure()) return;
        Common::Utils::RegisterSceneComponentTypes();
        Framework::Lua::LuaEnvOptions o;
        o.binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua,
                     &Framework::Lua::BindResources};
        lua = std::make_unique<LuaEnv>(std::move(o));
        lua->Namespace("Test").Function("LogContains",
                                        [this](std::string_view part) { return log.Contains(part); });
    }
    void TearDown() override {
        lua.reset();
        AudioTest::TearDown();
    }
    void Run(const fs::path& file) {
        Framework::Lua::testing::RunScriptFile(*lua, file, [this] {
            engineInstance->Step(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // bundle reads run on workers
        });
    }

    std::unique_ptr<LuaEnv> lua;
};

// The ```lua block that follows `heading` in docs/lua-api.md.
std::string DocExample(const std::string& heading) {
    auto doc = base::ReadFile(fs::path(STOREY_SOURCE_DIR) / "docs" / "lua-api.md");
    if (!doc) return {};
    const size_t at = doc->find(heading);
    if (at == std::string::npos) return {};
    const size_t open = doc->find("```lua\n", at);
    const size_t close = open == std::string::npos ? open : doc->find("```\n", open + 7);
    if (close == std::string::npos) return {};
    return doc->substr(open + 7, close - open - 7);
}

TEST_F(AudioLuaTest, TheManagerAndTheEngineAudioFromAScript) {
    Run(fs::path(STOREY_TEST_DATA_DIR) / "tests" / "lua" / "audio_manager.lua");
}

TEST_F(AudioLuaTest, TheDocumentsExampleRuns) {
    const std::string example = DocExample("### `Common.Utils.AudioManager`");
    ASSERT_FALSE(example.empty()) << "no example under the AudioManager heading of docs/lua-api.md";
    // The example, then frames until what it started has played out.
    const fs::path file = dir.path() / "example.lua";
    ASSERT_TRUE(base::WriteFileAtomic(file, example + R"lua(
assert(Test.WaitUntil(function() return coinDone end), "the coin's callback")
assert(Test.WaitUntil(function() return Common.Utils.AudioManager.Instance.musicSource.isPlaying end), "music")
)lua"));
    Run(file);
}

}  // namespace
