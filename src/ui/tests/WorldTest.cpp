// The 3D canvas that rides with the follow camera, and the UI elements that follow
// scene entities.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "scene/camera/CameraFollow.h"
#include "ui/tests/UIComponentsFixture.h"
#include "ui/world/Canvas3D.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Game::Canvas3D;
using Game::UIFollow;

// Exercises Canvas3D and UIFollow on a small scene: a main camera at the origin looking along +z,
// a follow component on it, and an entity 20 units ahead. Canvases from MakeCanvas3D stand free in
// the scene rather than under the entity, so the tests call UpdateSibling themselves and decide
// when followers are placed. MakeCanvas3D also steps a frame, which runs Start and with it
// RefreshPosition, so a canvas made 10 or more units from the entity has already moved when it is
// returned. One test builds its own engine and leaves the calls to the follow camera.
class World : public uicomp::UIComponentsTest {
  protected:
    void SetUp() override {
        UIComponentsTest::SetUp();
        GameObject* camGo = GameObject::Create("Main Camera");
        // The tag makes this camera the one Camera::main() returns. FollowEntity does nothing
        // without a main camera, and RestoreCanvas3DCamera switches back to it.
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<engine::Camera>();
        follow = camGo->AddComponent<Game::Camera::CameraFollow>();
        entity = GameObject::Create("Player")->transform();
        entity->SetPosition({0, 0, 20});
        // Entity and offset are set directly. The offset is (0, 0, 20), and RefreshPosition goes
        // back from the entity against its direction.
        follow->m_entity = entity;
        follow->m_CurOffset = entity->position() - camera->transform()->position();  // camera to entity
    }
    // A world-space canvas for the camera, with a Canvas3D, at `at`; started.
    Canvas3D* MakeCanvas3D(Vector3 at) {
        GameObject* go = GameObject::Create("Plates", nullptr, GameObject::TransformKind::Rect);
        go->transform()->SetPosition(at);
        // Kept inactive while it is put together: Canvas3D copies worldCamera when it starts, and
        // without a camera RefreshPosition and UpdateSibling return at once.
        go->SetActive(false);
        auto* canvas = go->AddComponent<engine::Canvas>();
        canvas->renderMode = engine::RenderMode::WorldSpace;
        canvas->worldCamera = camera;
        auto* c3d = go->AddComponent<Canvas3D>();
        go->SetActive(true);
        Step();
        return c3d;
    }
    // The parent has to be the canvas object itself, since UIFollow looks for Canvas and Canvas3D
    // on its direct parent. The follower has not started on return, so a test can still set
    // MaxScale or a position before the next Step. A null target gives a follower that stays where
    // it is.
    UIFollow* MakeFollower(Canvas3D* parent, const char* name, engine::Transform* target) {
        GameObject* go = GameObject::Create(name, parent->transform(), GameObject::TransformKind::Rect);
        auto* f = go->AddComponent<UIFollow>();
        f->SetEntity(target);
        return f;
    }
    engine::Camera* camera = nullptr;
    Game::Camera::CameraFollow* follow = nullptr;
    engine::Transform* entity = nullptr;
};

// The third case is the boundary: at exactly 10 units the canvas is not nearer than the limit, so
// it moves too, to 20 - 9 = 11.
TEST_F(World, TheCanvasMovesInsideTheNearestZoomDistanceOnlyWhenFartherThanIt) {
    struct Case {
        Vector3 canvas;
        Vector3 after;
    };
    // scaleMinLimit 10: a canvas 20 units from the entity goes to 9 units from it,
    // towards the camera; one 5 units away stays.
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, 11}}, Case{{0, 0, 15}, {0, 0, 15}}, Case{{0, 0, 10}, {0, 0, 11}}}) {
        Canvas3D* c3d = MakeCanvas3D(c.canvas);  // its start refreshes the position
        EXPECT_EQ(c3d->GetCurrentCanvas3DCa(), camera);
        const Vector3 p = c3d->transform()->position();
        EXPECT_NEAR(p.z, c.after.z, 1e-4f) << "from " << c.canvas.z;
        EXPECT_NEAR(Vector3::Distance(p, entity->position()), 20 - c.after.z, 1e-4f);
    }
}

TEST_F(World, WithoutAFollowedEntityTheCanvasStaysAndSaysSoOnce) {
    follow->m_entity.reset();
    // Opened before the canvas is made, because the warning is logged by Start inside
    // MakeCanvas3D. The explicit RefreshPosition after it is the second, silent call.
    engine::LogCapture log;
    Canvas3D* c3d = MakeCanvas3D({0, 0, 0});
    c3d->RefreshPosition();
    EXPECT_EQ(c3d->transform()->position(), Vector3::Zero());
    EXPECT_EQ(log.Count("the follow camera follows nothing"), 1u);
}

// Offsets here are camera minus canvas, so a canvas ahead of the camera has a negative z: 2 - 15 =
// -13.
TEST_F(World, TheLockKeepsTheCanvasInFrontOfTheCameraAndUnlockingRecordsTheOffset) {
    Canvas3D* c3d = MakeCanvas3D({0, 0, 15});
    camera->transform()->SetPosition({0, 0, 2});
    c3d->UpdateSibling();  // not locked: the offset is recorded
    EXPECT_EQ(c3d->m_CurOffset, (Vector3{0, 0, -13}));
    EXPECT_EQ(c3d->transform()->position(), (Vector3{0, 0, 15}));

    // A distance of 0 returns before a new offset is computed, so -13 stays in force and the
    // camera at 4 puts the canvas at 4 + 13 = 17.
    c3d->SetLockScale(true, 0);  // locks without a new offset
    EXPECT_TRUE(c3d->LockScale());
    EXPECT_EQ(c3d->m_CurOffset, (Vector3{0, 0, -13}));
    camera->transform()->SetPosition({0, 0, 4});
    c3d->UpdateSibling();
    EXPECT_EQ(c3d->transform()->position(), (Vector3{0, 0, 17})) << "moved with the camera";

    // The call only stores the offset, -5 along the camera's forward axis. The canvas moves in
    // UpdateSibling, to 4 + 5 = 9.
    c3d->SetLockScale(true, 5);  // 5 units in front of the camera
    c3d->UpdateSibling();
    EXPECT_EQ(c3d->transform()->position(), (Vector3{0, 0, 9}));

    // The distance is ignored when unlocking. The following update records instead of moving: 4 -
    // 12 = -8, with the canvas left at 12.
    c3d->SetLockScale(false, 5);
    EXPECT_EQ(c3d->m_CurOffset, (Vector3{0, 0, -5})) << "unlocking keeps the offset until the next update";
    c3d->transform()->SetPosition({0, 0, 12});
    c3d->UpdateSibling();
    EXPECT_EQ(c3d->m_CurOffset, (Vector3{0, 0, -8}));
    EXPECT_EQ(c3d->transform()->position(), (Vector3{0, 0, 12}));
}

TEST_F(World, UpdateSiblingTurnsTheCanvasAndPlacesTheFollowersOfActiveChildren) {
    // At z 11 the canvas is 9 units from the entity, inside the limit of 10, so its start leaves
    // it there.
    Canvas3D* c3d = MakeCanvas3D({0, 0, 11});
    // Set before the Step below, because a follower reads MaxScale once, when it starts.
    c3d->MaxScale = 2.0f;
    GameObject* npc = GameObject::Create("Npc");
    npc->transform()->SetPosition({3, 1, 18});
    UIFollow* plate = MakeFollower(c3d, "Plate", npc->transform());
    UIFollow* hidden = MakeFollower(c3d, "Hidden", npc->transform());
    hidden->transform()->SetPosition({7, 7, 7});
    UIFollow* idle = MakeFollower(c3d, "Idle", nullptr);
    idle->transform()->SetPosition({5, 5, 5});
    Step();  // the followers start: scaled, placed
    EXPECT_EQ(plate->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(plate->transform()->position(), (Vector3{3, 1, 18}));
    // Switched off only after it has started, so Start has already put it on the Npc. It is moved
    // away again below, so that a placement by UpdateSibling would show.
    hidden->gameObject()->SetActive(false);

    npc->transform()->SetPosition({-3, 2, 19});
    hidden->transform()->SetPosition({7, 7, 7});
    // Local positions are compared because turning the canvas swings its children through world
    // space even when nobody places them.
    const Vector3 hiddenLocal = hidden->transform()->localPosition();
    const Vector3 idleLocal = idle->transform()->localPosition();
    camera->transform()->SetEulerAngles({10, 30, 0});
    c3d->UpdateSibling();
    const engine::Quaternion turn = camera->transform()->rotation();
    EXPECT_NEAR(engine::Quaternion::Angle(c3d->transform()->rotation(), turn), 0, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(plate->transform()->position(), {-3, 2, 19}), 0, 1e-4f);
    EXPECT_NEAR(engine::Quaternion::Angle(plate->transform()->rotation(), turn), 0, 1e-3f);
    // The others turn with the canvas, but stay where they are on it.
    EXPECT_EQ(hidden->transform()->localPosition(), hiddenLocal) << "an inactive child is not moved";
    EXPECT_EQ(idle->transform()->localPosition(), idleLocal) << "a follower without an entity stays";
}

TEST_F(World, TheRunSummaryCountsTheFramesAFollowerWasPlacedIn) {
    Canvas3D* c3d = MakeCanvas3D({0, 0, 11});
    GameObject* npc = GameObject::Create("Npc");
    UIFollow* plate = MakeFollower(c3d, "Plate", npc->transform());
    Step();  // starts: placed once
    EXPECT_EQ(uicomp::SummaryLine("UI"), "UI 'Plate' followed 'Npc' 1 frame");
    // Step alone places nothing here: UIFollow has no per-frame method and this canvas is not
    // under the followed entity. UpdateSibling counts the frame and the direct call finds it
    // already counted, so 1 + 3 = 4.
    for (int i = 0; i < 3; ++i) {
        Step();
        c3d->UpdateSibling();
        plate->FollowEntity();  // twice in the same frame: one frame
    }
    EXPECT_EQ(uicomp::SummaryLine("UI"), "UI 'Plate' followed 'Npc' 4 frames");
    plate->SetEntity(nullptr);
    c3d->UpdateSibling();
    EXPECT_EQ(uicomp::SummaryLine("UI"), "UI 'Plate' followed 'Npc' 4 frames") << "nothing to follow: not counted";
    GameObject* crate = GameObject::Create("Crate");
    plate->SetEntity(crate->transform());
    // A new frame is needed before the placement: the name in the line is taken over only in a
    // frame not yet counted. The count carries on across entities, 4 + 1 = 5.
    Step();
    plate->FollowEntity();
    EXPECT_EQ(uicomp::SummaryLine("UI"), "UI 'Plate' followed 'Crate' 5 frames") << "the entity it follows now";
    // The report shares ownership of the line's state, so destroying the follower does not take
    // the text away.
    engine::Destroy(plate->gameObject());
    Step(2);
    EXPECT_EQ(uicomp::SummaryLine("UI"), "UI 'Plate' followed 'Crate' 5 frames") << "the line outlives the follower";
}

// Both warnings come from Start. The entity is at z 20, so a plate still at (1, 1, 1) shows that
// FollowEntity returned for want of a canvas, and a scale of one that MaxScale was not applied.
TEST_F(World, AFollowerWithoutACanvasAboveItDoesNothingAndSaysSo) {
    engine::LogCapture log;
    GameObject* parent = GameObject::Create("Loose");
    GameObject* go = GameObject::Create("Plate", parent->transform(), GameObject::TransformKind::Rect);
    go->transform()->SetPosition({1, 1, 1});
    go->AddComponent<UIFollow>()->SetEntity(entity);
    Step();
    EXPECT_EQ(go->transform()->position(), (Vector3{1, 1, 1}));
    EXPECT_EQ(go->transform()->localScale(), Vector3::One());
    EXPECT_TRUE(log.Contains("UIFollow on 'Plate' has no canvas on its parent"));
    EXPECT_TRUE(log.Contains("UIFollow on 'Plate' has no Canvas3D on its parent"));
}

// The follow camera finds the 3D canvas under its entity and drives it: after its late
// pass the canvas faces the way the camera does and its followers sit on their entities.
TEST(WorldWithFollowCamera, TheFollowCameraDrivesTheCanvasUnderItsEntity) {
    engine::Log::SetConsoleEnabled(false);
    engine::RegisterUIComponentTypes();
    Game::RegisterUIComponentTypes();
    engine::EngineOptions options;
    options.loadSettingsFiles = false;
    engine::Engine engine(options);
    GameObject* player = GameObject::Create("Player");
    player->transform()->SetPosition({0, 0, 20});
    // Made as a child of the player, since the follow camera looks for its canvas among its
    // entity's children.
    GameObject* platesGo = GameObject::Create("Plates", player->transform(), GameObject::TransformKind::Rect);
    platesGo->SetActive(false);
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    auto* canvas = platesGo->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    canvas->worldCamera = cam;
    auto* c3d = platesGo->AddComponent<Canvas3D>();
    platesGo->SetActive(true);
    GameObject* npc = GameObject::Create("Npc");
    npc->transform()->SetPosition({4, 1, 25});
    GameObject* plateGo = GameObject::Create("Plate", platesGo->transform(), GameObject::TransformKind::Rect);
    plateGo->AddComponent<UIFollow>()->SetEntity(npc->transform());
    camGo->transform()->SetPosition({0, 5, -10});
    camGo->AddComponent<Game::Camera::CameraFollow>()->SetEntity(player->transform());
    // Nothing in this test calls UpdateSibling or FollowEntity, so the canvas's turn comes from
    // the camera's own pass.
    for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);

    EXPECT_NEAR(engine::Quaternion::Angle(c3d->transform()->rotation(), camGo->transform()->rotation()), 0, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(plateGo->transform()->position(), {4, 1, 25}), 0, 1e-4f);
    // The plate has already started, so only another camera pass can bring it to the new place.
    npc->transform()->SetPosition({-2, 0, 30});
    engine.Step(1.0f / 60.0f);
    EXPECT_NEAR(Vector3::Distance(plateGo->transform()->position(), {-2, 0, 30}), 0, 1e-4f)
        << "each camera pass places the followers again";
    engine::Log::SetConsoleEnabled(true);
}

// In a snapshot a follower's image shows where its entity is on the screen.
TEST_F(World, TheSnapshotShowsAFollowerOverItsEntity) {
    Canvas3D* c3d = MakeCanvas3D({0, 0, 11});
    GameObject* npc = GameObject::Create("Npc");
    npc->transform()->SetPosition({0, 0, 20});  // on the camera's axis: the screen's centre
    UIFollow* plate = MakeFollower(c3d, "Plate", npc->transform());
    // One unit times the default MaxScale of 1.5 is 1.5 units, about 39 pixels wide at a distance
    // of 20. After the move to the right it covers roughly 510 to 549, which leaves the centre
    // black and 530 white.
    plate->gameObject()->rectTransform()->SetSizeDelta({1, 1});
    plate->gameObject()->AddComponent<engine::Image>();
    Step();
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    const engine::Color32 white(255, 255, 255, 255), black(0, 0, 0, 255);
    EXPECT_EQ(engine::RenderUISnapshot(options).At(400, 300), white);

    // 5 units to the right at 20 units: 5 / (20 tan 30°) of half the screen's height
    // right of the centre, about 130 pixels.
    npc->transform()->SetPosition({5, 0, 20});
    // Moving the Npc does not move the plate. This call places it before the second snapshot is
    // drawn.
    c3d->UpdateSibling();
    const engine::UISnapshotImage img = engine::RenderUISnapshot(options);
    EXPECT_EQ(img.At(400, 300), black);
    EXPECT_EQ(img.At(530, 300), white);
}

TEST_F(World, TheCanvasCanSwitchToAnotherCameraAndBack) {
    Canvas3D* c3d = MakeCanvas3D({0, 0, 11});
    // Carries no MainCamera tag, so Camera::main() still returns the fixture's camera and the
    // restore has somewhere to go.
    auto* other = GameObject::Create("Closeup")->AddComponent<engine::Camera>();
    c3d->ChangeCanvas3DCamera(other);
    EXPECT_EQ(c3d->GetCurrentCanvas3DCa(), other);
    // Canvas3D and the engine's Canvas each hold a camera handle, so both are checked after each
    // switch.
    EXPECT_EQ(c3d->GetComponent<engine::Canvas>()->worldCamera.get(), other);
    c3d->RestoreCanvas3DCamera();
    EXPECT_EQ(c3d->GetCurrentCanvas3DCa(), camera) << "the main camera";
    EXPECT_EQ(c3d->GetComponent<engine::Canvas>()->worldCamera.get(), camera);
}

}  // namespace
