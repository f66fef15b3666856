// The camera visibility relay: reports from the engine's visibility pass, ignore mode,
// the renderer it adds, the 2 x 2 copies for scripts and what it lets go.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "lua/EngineBindings.h"
#include "lua/LuaManager.h"
#include "scene/SceneHelper.h"
#include "scripting/LuaBridge.h"
#include "ui/tests/UIComponentsFixture.h"
#include "ui/visibility/ObjectCrossCamera.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Game::ObjectCrossCamera;
using Report = std::pair<bool, bool>;

// The camera looks along +z, so an object at z 10 is in view and one moved to z -10 is behind it.
// Step() runs the frame in which the engine notices the change, and the recorder keeps each report
// in order.
class Relay : public uicomp::UIComponentsTest {
  protected:
    // The base set-up goes first, as the camera needs a running engine.
    void SetUp() override {
        UIComponentsTest::SetUp();
        GameObject::Create("Camera")->AddComponent<engine::Camera>();  // at the origin, looking along +z
    }
    // An object in front of the camera, with a mesh renderer or without one.
    ObjectCrossCamera* MakeRelay(bool withRenderer, Vector3 at = {0, 0, 10}) {
        // The cube brings a mesh renderer. The marker has none, which makes the relay add its own.
        GameObject* go = withRenderer ? engine::CreatePrimitive(engine::PrimitiveType::Cube) : GameObject::Create("Marker");
        go->transform()->SetPosition(at);
        return go->AddComponent<ObjectCrossCamera>();
    }
    // The callback writes into the fixture, so it must not be called after the fixture is gone.
    ObjectCrossCamera::BecameFunc Recorder() {
        return [this](bool visible, bool focus) { reports.emplace_back(visible, focus); };
    }
    std::vector<Report> reports;
};

TEST_F(Relay, AnObjectWithARendererReportsAtOnceThenOnEachChange) {
    ObjectCrossCamera* relay = MakeRelay(true);
    auto* mr = relay->GetComponent<engine::MeshRenderer>();
    // Passing true switches shadow casting off. With false, as in the ignore mode test, it stays
    // on.
    relay->SetOnBecameFunc(Recorder(), true);
    // No frame has run yet, so this report comes from SetOnBecameFunc itself and not from the
    // engine's visibility pass.
    EXPECT_EQ(reports, (std::vector<Report>{{true, false}}));
    EXPECT_EQ(relay->meshRenderer(), mr);
    EXPECT_EQ(mr->shadowCastingMode, engine::ShadowCastingMode::Off);
    Step();  // the engine's first sighting reports as well
    relay->transform()->SetPosition({0, 0, -10});
    Step();
    // Looks only at the last entry, because the first sighting has added a report of its own.
    EXPECT_EQ(reports.back(), (Report{false, false}));
    EXPECT_FALSE(relay->visable());

    relay->Refresh(true);
    EXPECT_EQ(reports.back(), (Report{false, true})) << "the last visibility, with focus";
}

TEST_F(Relay, TheRunSummaryCountsTheChangesTheScriptWasTold) {
    ObjectCrossCamera* relay = MakeRelay(true);
    relay->gameObject()->SetName("Sign");
    // The object is seen in this frame, but without a callback that counts for nothing.
    Step();
    EXPECT_EQ(uicomp::SummaryLine("object"), "") << "nobody listens: no line";
    relay->SetOnBecameFunc(Recorder(), false);
    // The report given at once on setting the callback is the first time in view. Moving away and
    // back then makes it 2 in and 1 out.
    EXPECT_EQ(uicomp::SummaryLine("object"), "object 'Sign' came into view 1 time, went out of view 0 times");
    Step();  // seen again by the engine: no change
    relay->transform()->SetPosition({0, 0, -10});
    Step();
    relay->transform()->SetPosition({0, 0, 10});
    Step();
    relay->Refresh(true);  // told again, not a change
    EXPECT_EQ(uicomp::SummaryLine("object"), "object 'Sign' came into view 2 times, went out of view 1 time");
}

TEST_F(Relay, InIgnoreModeAVisibleObjectIsReportedAsNotVisible) {
    ObjectCrossCamera* relay = MakeRelay(true);
    relay->HostIgnoreRenderer(true);
    relay->SetOnBecameFunc(Recorder(), false);
    // The object stands in front of the camera, so only ignore mode can turn this report into not
    // visible.
    EXPECT_EQ(reports, (std::vector<Report>{{false, false}}));
    EXPECT_FALSE(relay->visable());
    EXPECT_EQ(relay->GetComponent<engine::MeshRenderer>()->shadowCastingMode, engine::ShadowCastingMode::On);
}

TEST_F(Relay, AnObjectWithoutARendererGetsOneAndWaitsForTheEngine) {
    ObjectCrossCamera* relay = MakeRelay(false);
    relay->SetOnBecameFunc(Recorder(), true);
    auto* added = relay->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->enabled());
    EXPECT_EQ(added->shadowCastingMode, engine::ShadowCastingMode::Off);
    EXPECT_TRUE(reports.empty()) << "no report at once";
    // The added renderer has not been through a visibility pass before this frame, so the first
    // report comes from here.
    Step();
    EXPECT_EQ(reports, (std::vector<Report>{{true, false}}));

    // Ignored (or without a callback), the added renderer starts disabled: no reports.
    ObjectCrossCamera* ignored = MakeRelay(false);
    ignored->isIgnore = true;
    ignored->SetOnBecameFunc(Recorder(), false);
    EXPECT_FALSE(ignored->GetComponent<engine::MeshRenderer>()->enabled());
    ObjectCrossCamera* silent = MakeRelay(false);
    silent->SetOnBecameFunc(nullptr, false);
    EXPECT_FALSE(silent->GetComponent<engine::MeshRenderer>()->enabled());
    Step(3);
    // The one report is the first relay's. It stays in view for the three frames, so it adds none,
    // and the two disabled renderers give none.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(Relay, TheSceneHelperSwitchesIgnoreMode) {
    ObjectCrossCamera* relay = MakeRelay(true);
    Common::Utils::SceneHelper::IgnoreRenderer(relay->gameObject(), true);
    EXPECT_TRUE(relay->isIgnore);
    EXPECT_FALSE(relay->GetComponent<engine::MeshRenderer>()->enabled());
    Common::Utils::SceneHelper::IgnoreRenderer(relay->gameObject(), false);
    EXPECT_FALSE(relay->isIgnore);
}

// Clone returns a Lua table, so these tests need a Lua environment on top of the camera.
class RelayClones : public Relay {
  protected:
    void SetUp() override {
        Relay::SetUp();
        Framework::Lua::LuaEnvOptions o;
        // Both binders are needed: the engine's types and the game's UI types, so that Lua can
        // hold the relays.
        o.binders = {&Framework::Lua::BindEngine, &Game::RegisterUILua};
        LuaManager::Instance()->SetLuaEnv(std::make_unique<Framework::Lua::LuaEnv>(std::move(o)));
    }
    // Lua indices start at 1. An entry that cannot be read as a relay gives null, which the caller
    // has to check.
    static ObjectCrossCamera* At(const Framework::Lua::LuaTable& t, int64_t i) {
        auto r = t.RawGet<ObjectCrossCamera*>(i);
        return r ? *r : nullptr;
    }
};

TEST_F(RelayClones, CloneMakesFourCopiesAroundTheObjectOnce) {
    ObjectCrossCamera* relay = MakeRelay(true, {10, 0, 10});
    relay->isIgnore = true;
    relay->SetOnBecameFunc(Recorder(), false);
    // Drops the report made on setting the callback, so anything recorded later would come from a
    // copy.
    reports.clear();
    const Framework::Lua::LuaTable t = relay->Clone(2);
    ASSERT_TRUE(t.valid());
    ASSERT_EQ(t.Length(), 4u);
    // The offset is taken both ways on x and z while y stays: 10 - 2 = 8 and 10 + 2 = 12, with x
    // changing first.
    const Vector3 expected[4] = {{8, 0, 8}, {12, 0, 8}, {8, 0, 12}, {12, 0, 12}};
    for (int64_t i = 1; i <= 4; ++i) {
        ObjectCrossCamera* copy = At(t, i);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, relay);
        EXPECT_EQ(copy->transform()->position(), expected[i - 1]) << i;
        EXPECT_TRUE(copy->isIgnore);
        // A copy has no callback (and no table) of its own until a script gives it one.
        copy->OnBecameInvisible();
        // A copy that had inherited the table would hand back t here instead of making its own.
        EXPECT_NE(copy->Clone(0), t);
    }
    EXPECT_TRUE(reports.empty()) << "the copies did not inherit the callback";
    EXPECT_EQ(relay->transform()->position(), (Vector3{10, 0, 10})) << "the object stays";

    // Counted after the loop, since the calls on the copies belong to the first round.
    const size_t objects = engine_->GameObjectCount();
    EXPECT_EQ(relay->Clone(2), t) << "the same table";
    EXPECT_EQ(engine_->GameObjectCount(), objects) << "and no new copies";
}

TEST_F(RelayClones, CloneWithoutAnOffsetHoldsTheObjectItself) {
    ObjectCrossCamera* relay = MakeRelay(true);
    const Framework::Lua::LuaTable t = relay->Clone(0);
    EXPECT_EQ(t.Length(), 1u);
    EXPECT_EQ(At(t, 1), relay);
}

TEST_F(RelayClones, TheCallbackAndTheTableGoWithTheObject) {
    ObjectCrossCamera* relay = MakeRelay(true);
    // The use count serves as a probe: the callback holds a second reference for as long as the
    // relay keeps it.
    auto held = std::make_shared<int>(0);
    relay->SetOnBecameFunc([held](bool, bool) {}, false);
    Framework::Lua::LuaEnv* env = LuaManager::Instance()->LuaEnv();
    ASSERT_TRUE(env->SetGlobal("cloned", relay->Clone(0)));
    // A table with weak values does not keep its entries alive. Once the global is cleared, the
    // probe sees the table only while something else, here the relay, still holds it.
    auto weak = env->DoString("probe = setmetatable({}, {__mode = 'v'}); probe[1] = cloned; cloned = nil");
    ASSERT_TRUE(weak) << weak.error();
    EXPECT_GT(held.use_count(), 1);
    engine::Destroy(relay->gameObject());
    // The object is gone only after this frame, so the use count is read afterwards.
    Step();
    EXPECT_EQ(held.use_count(), 1) << "the callback was let go";
    // Two full collections, because an object with a finalizer is only finalized in the first and
    // freed in the next.
    auto gone = env->DoString("collectgarbage(); collectgarbage(); return probe[1] == nil");
    ASSERT_TRUE(gone) << gone.error();
    EXPECT_TRUE((*gone)[0].AsBool()) << "and so was the table";
}

}  // namespace
