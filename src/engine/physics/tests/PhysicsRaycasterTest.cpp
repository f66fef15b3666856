// Pointer events reaching 3D objects through a camera's physics raycaster.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UISystem.h"

namespace {

using engine::GameObject;

// Counts the clicks it receives and keeps the world point of the press raycast, so `where` tells
// where the pointer went down, not where it was released.
class Clicks : public engine::Behaviour, public engine::IPointerClickHandler {
    STOREY_COMPONENT(Clicks)

  public:
    void OnPointerClick(engine::PointerEventData& e) override {
        ++count;
        where = e.pointerPressRaycast.worldPosition;
    }
    int count = 0;
    engine::Vector3 where;
};

class PhysicsRaycasting : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        engine::RegisterUIComponentTypes();
        engine::Screen::SetResolution(800, 600);
        auto* es = GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->transform()->SetPosition({0, 0, -10});
        camera = camGo->AddComponent<engine::Camera>();
        raycaster = camGo->AddComponent<engine::PhysicsRaycaster>();
        // The 2-unit box sits at the origin, so its face towards the camera at z = -10 lies at z =
        // -1.
        GameObject* box = GameObject::Create("Box");
        box->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
        clicks = box->AddComponent<Clicks>();
        // One frame runs with the new components, then the sync puts the box where the first tap's
        // ray can find it.
        engine_->Step();
        engine::Physics::SyncTransforms();
    }
    // Press and release go in separate frames, so the input module handles each on its own; the
    // click is counted by the time this returns.
    void Tap(engine::Vector2 p) {
        engine::InputInjector::TouchBegan(0, p);
        engine_->Step();
        engine::InputInjector::TouchEnded(0, p);
        engine_->Step();
    }
    engine::Camera* camera = nullptr;
    engine::PhysicsRaycaster* raycaster = nullptr;
    Clicks* clicks = nullptr;
};

TEST_F(PhysicsRaycasting, ATapOnABoxClicksItAndMissesBesideIt) {
    // The middle of the 800 x 600 screen, straight down the camera's axis.
    Tap({400, 300});
    EXPECT_EQ(clicks->count, 1);
    EXPECT_NEAR(clicks->where.z, -1, 1e-3f) << "the box's front face";
    Tap({20, 20});
    EXPECT_EQ(clicks->count, 1);
}

TEST_F(PhysicsRaycasting, ADisabledRaycasterOrAMaskedLayerStopsTheEvents) {
    raycaster->SetEnabled(false);
    Tap({400, 300});
    EXPECT_EQ(clicks->count, 0);
    // Enabled again so that the mask alone has to stop the second tap.
    raycaster->SetEnabled(true);
    camera->cullingMask = ~1;  // the box is on layer 0
    Tap({400, 300});
    EXPECT_EQ(clicks->count, 0);
    // No mask is set on the raycaster itself, so the camera's mask comes through unchanged.
    EXPECT_EQ(raycaster->finalEventMask(), ~1);
}

}  // namespace
