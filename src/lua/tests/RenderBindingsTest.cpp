// Drawing assets in scripts: a script value holds its asset, the last one collected lets
// it go, and an asset handed over first as a plain pointer and later as an owning one is
// one Lua value.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Sprite.h"
#include "lua/AssetStack.h"
#include "lua/EngineBindings.h"
#include "lua/RenderBindings.h"
#include "scripting/LuaBridge.h"

namespace {

using Framework::Lua::LuaEnv;

// Checks how long a drawing asset lives when C++ and Lua share it. Each lifetime test puts assets
// into a Lua environment built with the engine and render binders, keeps only a weak_ptr on the
// C++ side, forces collections and reads from that pointer whether the asset still exists.
// Conditions inside a script are Lua asserts, which Run turns into test failures.
class RenderBindings : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Framework::Lua::LuaEnvOptions o;
        o.binders = {&Framework::Lua::BindEngine, &Framework::Lua::BindRender};
        lua = std::make_unique<LuaEnv>(std::move(o));
    }
    void TearDown() override {
        // The environment goes before the engine does, so assets still held by Lua values are let
        // go while the engine is up.
        lua.reset();
        HeadlessEngineTest::TearDown();
    }
    void Run(const char* chunk) {
        auto r = lua->DoString(chunk);
        ASSERT_TRUE(r) << r.error();
    }
    std::unique_ptr<LuaEnv> lua;
};

TEST_F(RenderBindings, AnAssetMadeForAScriptLivesUntilTheScriptLetsGo) {
    Run("tex = Engine.Texture2D(3, 2); sprite = Engine.Sprite.Create(tex, Engine.Rect(0, 0, 3, 2))");
    auto* tex = lua->GetGlobal<engine::Texture2D*>("tex").value_or(nullptr);
    ASSERT_NE(tex, nullptr);
    std::weak_ptr<engine::Texture2D> watch = engine::SharedFrom(tex);
    // Lua runs an object's finalizer in one collection and frees its memory in a later one, hence
    // two in a row.
    Run("collectgarbage(); collectgarbage(); assert(tex.width == 3 and sprite.texture == tex)");
    EXPECT_FALSE(watch.expired());
    Run("tex = nil; collectgarbage(); collectgarbage()");
    EXPECT_FALSE(watch.expired()) << "the sprite still holds its texture";
    Run("sprite = nil; collectgarbage(); collectgarbage()");
    EXPECT_TRUE(watch.expired());
}

TEST_F(RenderBindings, APlainHandOverThenAnOwningOneIsTheSameValueAndKeepsTheAsset) {
    auto tex = engine::Texture2D::Create(2, 2);
    ASSERT_TRUE(lua->SetGlobal("plain", tex.get()));
    ASSERT_TRUE(lua->SetGlobal("owning", tex));
    // rawequal ignores any __eq metamethod, so it proves one value and not merely two that compare
    // equal.
    Run("assert(rawequal(plain, owning))");
    std::weak_ptr<engine::Texture2D> watch = tex;
    // From here only Lua can keep the asset. The value began as a plain pointer, so it must have
    // taken ownership at the second hand-over.
    tex.reset();
    Run("collectgarbage(); collectgarbage(); assert(plain.width == 2)");
    EXPECT_FALSE(watch.expired());
    Run("plain = nil; owning = nil; collectgarbage(); collectgarbage()");
    EXPECT_TRUE(watch.expired());
}

TEST_F(RenderBindings, PixelAccessOnAnUnreadableTextureIsAnError) {
    // The methods are fetched with a dot, so pcall has to be given t as an explicit first
    // argument.
    Run(R"(
        local t = Engine.Texture2D(2, 2)
        t:Apply(false, true)
        local ok, err = pcall(t.GetPixel, t, 0, 0)
        assert(not ok and err:find("is not readable"))
        assert(not pcall(t.EncodeToPNG, t))
    )");
}

}  // namespace
