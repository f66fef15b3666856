// The examples of docs/lua-api.md for the scene helper's groups, the ground-plane
// helpers and the render classes, each run in a fresh engine with the scene module's
// classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/ui/UISystem.h"
#include "lua/EngineBindings.h"
#include "scene/SceneLua.h"
#include "scripting/LuaBridge.h"
#include "scripting/testing/DocExamples.h"

namespace {

class SceneHelperDocs : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        engine::RegisterUIComponentTypes();
        Common::Utils::RegisterSceneComponentTypes();
    }
};

TEST_F(SceneHelperDocs, EveryExampleRuns) {
    const auto blocks = Framework::Lua::testing::LuaBlocks(
        std::string(STOREY_SOURCE_DIR) + "/docs/lua-api.md", [](const std::string& h) {
            return h.rfind("### `Common.Utils.SceneHelper`: cameras", 0) == 0 ||
                   h.rfind("### `Common.Extend.ExtentionUtil`", 0) == 0 || h.rfind("### Render classes", 0) == 0;
        });
    ASSERT_EQ(blocks.size(), 3u);
    for (const std::string& block : blocks) {
        StartEngine();
        Framework::Lua::LuaEnvOptions o;
        o.binders = {&Framework::Lua::BindEngine, &Common::Utils::RegisterSceneLua};
        Framework::Lua::LuaEnv lua(std::move(o));
        auto r = lua.DoString(block);
        EXPECT_TRUE(r) << r.error() << "\n" << block;
    }
}

}  // namespace
