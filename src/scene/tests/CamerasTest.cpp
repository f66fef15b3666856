// The follow camera, the free-moving camera and the small camera behaviours on a fixed
// clock of 1/64 s frames (exact in binary): tables of what input does to the distance,
// the offsets and the entity, and the robustness rules for degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/RunReport.h"
#include "engine/core/Screen.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/testing/UITestSupport.h"
#include "scene/SceneLua.h"
#include "scene/camera/CameraFocus.h"
#include "scene/camera/CameraFollow.h"
#include "scene/camera/CameraInput.h"
#include "scene/camera/CameraMove.h"
#include "scene/camera/CameraShake.h"
#include "scene/camera/FloatCameraUpdate.h"
#include "scene/camera/FollowedCanvas.h"

namespace {

using engine::GameObject;
using engine::InputInjector;
using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using Game::Camera::CameraFollow;
using Game::Camera::CameraMove;

constexpr float kFrame = 1.0f / 64.0f;

// The tolerance applies to each component by itself, not to the distance between the points.
// Passing 0 asks for an exact match.
void ExpectNear(Vector3 actual, Vector3 expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps) << engine::ToString(actual);
    EXPECT_NEAR(actual.y, expected.y, eps) << engine::ToString(actual);
    EXPECT_NEAR(actual.z, expected.z, eps) << engine::ToString(actual);
}

// Holds the scene shared by the camera tests. SetUp and Reset both build it through the virtual
// Prepare, so a derived fixture gets its additions in either case.
class Cameras : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        // Needs a started engine, hence after the base SetUp. Reset does not repeat it.
        Common::Utils::RegisterSceneComponentTypes();
        Prepare();
    }
    // The scene of every test: an entity at the origin and a main camera.
    virtual void Prepare() {
        // At 100 dots per inch a finger travel of 100 pixels is one inch, which keeps the expected
        // distances easy to work out.
        engine::Screen::SetDpi(100);
        entityGo = GameObject::Create("Entity");
        cameraGo = GameObject::Create("Main Camera");
        cameraGo->SetTag("MainCamera");
        camera = cameraGo->AddComponent<engine::Camera>();
    }
    // A new engine with the same scene, for the next row of a table.
    void Reset() {
        // The old scene goes with the old engine, and Prepare assigns new objects to the fixture's
        // pointers. Component pointers and settings from before, such as the camera's orthographic
        // flag, have to be fetched or set again.
        StartEngine();
        Prepare();
    }
    void TearDown() override {
        // One test installs a source that captures a raw object pointer; it is cleared before the
        // engine that owns the object goes.
        Game::Camera::SetLocatedUICanvasSource({});
        HeadlessEngineTest::TearDown();
    }
    // A follow camera at `cameraAt` looking at the entity at the origin.
    CameraFollow* Follow(Vector3 cameraAt) {
        // The camera must stand in its place before SetEntity, which takes the offset from the two
        // positions: entity minus camera, so (0, 0, -20) gives (0, 0, 20).
        cameraGo->transform()->SetPosition(cameraAt);
        auto* f = cameraGo->AddComponent<CameraFollow>();
        f->SetEntity(entityGo->transform());
        return f;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(kFrame);
    }
    float Distance() const {
        // Measured on the transforms and not on m_CurOffset, so a camera that was not moved to its
        // new offset shows up.
        return Vector3::Distance(cameraGo->transform()->position(), entityGo->transform()->position());
    }

    GameObject* entityGo = nullptr;
    GameObject* cameraGo = nullptr;
    engine::Camera* camera = nullptr;
};

// ---- the follow camera ------------------------------------------------------------------

TEST_F(Cameras, TheDistanceSpringsBackToItsLimitsOverTheLatePasses) {
    // Past a limit by more than m_fadeLimit (1): the part beyond 1 goes at once, the rest
    // by the smooth-damp on three times the unscaled frame time. Below the lower limit
    // the same from the other side: 0.1 and 2 both stand at 9 after the immediate part.
    struct Case {
        float start;
        float passes[3];
    };
    // The limits are 10 and 40. From 45 the camera drops to 41 at once and the smoothing takes off
    // 0.03955 in the first pass; from 0.1 it rises to 9 and gains the same 0.03955. The last row
    // lies between the limits and stays.
    const Case cases[] = {
        {45, {40.96045f, 40.87017f, 40.75922f}},
        {0.1f, {9.03955f, 9.12983f, 9.24078f}},
        {2, {9.03955f, 9.12983f, 9.24078f}},
        {25, {25, 25, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Reset();
        CameraFollow* follow = Follow({0, 0, -c.start});
        for (float expected : c.passes) {
            Step();
            EXPECT_NEAR(follow->m_CurOffset.Magnitude(), expected, 1e-4f);
            EXPECT_NEAR(Distance(), expected, 1e-4f) << "the camera sits at the new distance";
        }
        // The spring changes the length of the offset, never its direction.
        ExpectNear(follow->m_CurOffset.Normalized(), {0, 0, 1});
    }
}

// With the time scale at 0 the first pass still gives the value of the 45 row above; on scaled
// time the camera would stand at 41.
TEST_F(Cameras, TheSpringRunsOnUnscaledTime) {
    CameraFollow* follow = Follow({0, 0, -45});
    engine::Time::SetTimeScale(0);
    Step();
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 40.96045f, 1e-4f);
}

TEST_F(Cameras, APinchFrom200To300PixelsAt100DpiBringsTheCamera30Closer) {
    CameraFollow* follow = Follow({0, 0, -40});
    std::vector<float> told;
    // Hands over the callback that later zoom input reports to; the call itself stays silent.
    follow->SetDistance(40, [&](float d) { told.push_back(d); });
    EXPECT_TRUE(told.empty()) << "SetDistance does not call its callback";
    InputInjector::TouchBegan(0, {100, 500});
    InputInjector::TouchBegan(1, {300, 500});
    Step();
    // Moving both fingers to where they already are gives the pinch its first frame, which merely
    // records the spread of 200 pixels that later frames are compared with.
    InputInjector::TouchMoved(0, {100, 500});
    InputInjector::TouchMoved(1, {300, 500});
    Step();
    EXPECT_NEAR(Distance(), 40, 1e-4f) << "the first pinch frame changes nothing";
    InputInjector::TouchMoved(0, {50, 500});
    InputInjector::TouchMoved(1, {350, 500});
    Step();
    EXPECT_NEAR(Distance(), 10, 1e-4f) << "100 px more spread = 1 inch = 30 units closer, at the lower limit";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0], 10, 1e-4f);
    // Pinching back together moves the camera away again.
    InputInjector::TouchMoved(0, {100, 500});
    // The spread falls from 300 to 200 pixels, one inch less, so the distance grows by 30, from 10
    // to 40.
    InputInjector::TouchMoved(1, {300, 500});
    Step();
    EXPECT_NEAR(Distance(), 40, 1e-4f);
    // One finger lifted resets the pinch: the next two-finger frame starts afresh.
    InputInjector::TouchEnded(1, {300, 500});
    Step(2);  // the ended finger still counts in its last frame
    // Zero positions mean that no pinch is under way.
    EXPECT_EQ(follow->m_lastPosition1, Vector2::Zero());
    EXPECT_EQ(follow->m_lastPosition2, Vector2::Zero());
    // The new spread is 300 pixels against the 200 of the last pinch. Had the old positions been
    // kept, this would count as one inch and pull the camera 30 closer.
    InputInjector::TouchBegan(1, {400, 500});
    Step();
    InputInjector::TouchMoved(0, {100, 500});
    InputInjector::TouchMoved(1, {400, 500});
    Step();
    EXPECT_NEAR(Distance(), 40, 1e-4f) << "a new pinch's first frame changes nothing either";
}

TEST_F(Cameras, APinchNeverComesCloserThanATenthAndAScreenWithoutDpiUsesTheFallback) {
    engine::Screen::SetDpi(0);
    engine::LogCapture log;
    CameraFollow* follow = Follow({0, 0, -20});
    // With the usual lower limit of 10 the late pass would lift the distance back to about 9 and
    // hide the floor of 0.1.
    follow->scaleMinLimit = 0;
    InputInjector::TouchBegan(0, {100, 500});
    InputInjector::TouchBegan(1, {260, 500});
    Step();
    InputInjector::TouchMoved(0, {100, 500});
    InputInjector::TouchMoved(1, {260, 500});
    Step();
    InputInjector::TouchMoved(0, {100, 500});
    InputInjector::TouchMoved(1, {420, 500});
    // The spread doubles from 160 to 320 pixels. At the fallback of 160 dots per inch that is one
    // inch, so 20 - 30 would be -10 without the floor.
    Step();
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 0.1f, 1e-5f) << "160 px at 160 dpi: 30 closer, floored at 0.1";
    EXPECT_EQ(log.Count("the screen reports 0 dots per inch; the cameras use 160"), 1u);
    EXPECT_TRUE(std::isfinite(cameraGo->transform()->position().z));
}

// The callback hears the distance right after the input, before the late pass of the same frame
// applies the limits. For 38 and one axis unit it is told 48, and the camera ends at 40.96045.
TEST_F(Cameras, TheWheelZoomsByTenAxisUnitsAndTheLatePassPullsBack) {
    struct Case {
        float start;
        float axis;
        float afterInput;  // what the callback hears
        float afterFrame;
    };
    const Case cases[] = {
        {20, 1, 30, 30},
        {20, -0.5f, 15, 15},
        {12, -1, 2, 9.03955f},   // below the lower limit: sprung back
        {12, -5, 0.1f, 9.03955f},  // never below 0.1
        {38, 1, 48, 40.96045f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Reset();
        CameraFollow* follow = Follow({0, 0, -c.start});
        // No distance can be -1, so a callback that was never called fails the check.
        float told = -1;
        follow->m_disCallback = [&](float d) { told = d; };
        InputInjector::SetAxis("Mouse ScrollWheel", c.axis);
        Step();
        EXPECT_NEAR(told, c.afterInput, 1e-4f);
        EXPECT_NEAR(Distance(), c.afterFrame, 1e-4f);
        EXPECT_NEAR(follow->m_OriginOffset.Magnitude(), c.afterFrame, 1e-4f) << "both offsets rescale";
    }
}

// Two separate blocks are tested: the pointer over the selected UI object keeps the wheel from
// zooming, and a touch on the located canvas ends input handling for that frame.
TEST_F(Cameras, ZoomInputIsIgnoredWhileThePointerIsOnTheSelectedUI) {
    engine::Screen::SetResolution(800, 600);
    engine::EventSystem* es = uitest::MakeEventSystem();
    GameObject* canvasGo = uitest::MakeCanvas()->gameObject();
    GameObject* panel = uitest::MakeImage("Panel", canvasGo->transform(), {0, 0, 200, 100})->gameObject();
    panel->SetLayer(Game::Camera::kUILayer);

    CameraFollow* follow = Follow({0, 0, -20});
    // The panel covers x 0 to 200 and y 0 to 100, so this point is on it and (600, 500) below is
    // not.
    InputInjector::MoveMouse({100, 50});
    Step();
    es->SetSelectedGameObject(panel);
    // The wheel without a touch asks about the mouse pointer, which is over the panel.
    InputInjector::SetAxis("Mouse ScrollWheel", 1);
    Step();
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 20, 1e-4f);
    InputInjector::MoveMouse({600, 500});
    // Lets a frame pass with the pointer at its new place. An injected axis value lasts for one
    // frame, so the wheel does not turn here and is set again afterwards.
    Step();
    InputInjector::SetAxis("Mouse ScrollWheel", 1);
    Step();
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 30, 1e-4f) << "away from the UI the wheel zooms";

    // A touch on the located UI canvas stops the frame's input altogether.
    Game::Camera::SetLocatedUICanvasSource([canvasGo] { return canvasGo; });
    InputInjector::TouchBegan(0, {150, 60});
    InputInjector::SetAxis("Mouse ScrollWheel", 1);
    Step();
    // The touch at (150, 60) is over the canvas's panel. Without the block the wheel would have
    // moved the camera on to 40, still within the limits.
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 30, 1e-4f);
}

// The horizontal angle adds up without bound: 40 units at speed 10 over two frames give 800
// degrees, which turn the offset like 80. The vertical one stops at -20 and 80, so 200 degrees
// become 80.
TEST_F(Cameras, TheRightButtonOrbitsThePitchClampedAndTheYawFree) {
    struct Case {
        float mouseX, mouseY;  // per frame, two frames
        Vector2 rotated;
        Vector3 offset;
    };
    // Speed 10: the axes turn 10 degrees a unit. The origin offset is (0, -10, 20).
    const Case cases[] = {
        {0.5f, 0.25f, {10, 5}, {4.3313f, -9.9619f, 19.5448f}},
        {0, 10, {0, 80}, {9.8481f, -1.7365f, 20}},
        {0, -10, {0, -20}, {-3.4202f, -9.3969f, 20}},
        {40, 0, {800, 0}, {19.6962f, -10, 3.473f}},
    };
    // In the second row the 80 degrees turn the height of -10 into x 9.8481 and y -1.7365 and
    // leave z at 20. The horizontal turn about the vertical axis comes after that, as the first
    // row shows with both angles set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mouseX);
        Reset();
        CameraFollow* follow = Follow({0, 10, -20});
        follow->m_EnableRotate = true;
        InputInjector::PressMouse(1);
        for (int frame = 0; frame < 2; ++frame) {
            // The axes are set anew for both frames, since a value does not carry over into the
            // next one.
            InputInjector::SetAxis("Mouse X", c.mouseX);
            InputInjector::SetAxis("Mouse Y", c.mouseY);
            Step();
        }
        EXPECT_NEAR(follow->m_Rotated.x, c.rotated.x, 1e-3f);
        EXPECT_NEAR(follow->m_Rotated.y, c.rotated.y, 1e-3f);
        ExpectNear(follow->m_CurOffset, c.offset);
        // The entity stands at the origin, so the camera's position is the negated offset.
        ExpectNear(cameraGo->transform()->position(), Vector3::Zero() - c.offset);
        ExpectNear(follow->m_OriginOffset, {0, -10, 20});  // orbiting leaves the origin offset
    }
    // Without the right button nothing turns.
    CameraFollow* follow = cameraGo->GetComponent<CameraFollow>();
    // Goes on with the scene of the last row, whose horizontal angle stands at 800.
    InputInjector::ReleaseMouse(1);
    InputInjector::SetAxis("Mouse X", 3);
    Step();
    EXPECT_NEAR(follow->m_Rotated.x, 800, 1e-3f);
}

// One full turn at most is added or taken off before the clamp. So -370 becomes -10, while -730
// becomes -370, still out of range, and ends at the lower bound of -20.
TEST_F(Cameras, ClampAngleCorrectsOnceEachWayThenClamps) {
    struct Case {
        float angle, expected;
    };
    for (const Case c : {Case{-370, -10}, Case{-730, -20}, Case{365, 5}, Case{100, 80}, Case{30, 30}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(CameraFollow::ClampAngle(c.angle, -20, 80), c.expected);
    }
}

// For an orthographic camera OrthOffset, 20 by default, is added to both limits, which makes 30
// and 60 out of 10 and 40. The view size is the distance less that offset: 45 gives 25.
TEST_F(Cameras, AnOrthographicCameraSizesItsViewByTheDistance) {
    camera->orthographic = true;
    struct Case {
        float start;
        float distance;
        float size;
    };
    // In the last row 70 is 10 beyond the limit of 60, so the camera goes to 61 at once and is
    // smoothed to 60.96045.
    for (const Case c : {Case{30, 30, 10}, Case{45, 45, 25}, Case{70, 60.96045f, 40.96045f}}) {
        SCOPED_TRACE(c.start);
        Reset();
        // Reset made a new camera, so the flag has to be set again, and before the follow camera
        // takes its first pass.
        camera->orthographic = true;
        CameraFollow* follow = Follow({0, 0, -c.start});
        EXPECT_FLOAT_EQ(follow->GetScaleMinLimitOnOffset(), 30);
        EXPECT_FLOAT_EQ(follow->GetScaleMaxLimitOnOffset(), 60);
        Step();
        EXPECT_NEAR(Distance(), c.distance, 1e-4f);
        EXPECT_NEAR(camera->orthographicSize, c.size, 1e-4f);
    }
}

TEST_F(Cameras, KeepFocusLiftsTheCameraToTheLowestCandidateThatSeesTheEntity) {
    // The entity needs a collider of its own: a candidate counts as seeing it when the ray hits
    // this box first.
    auto* body = entityGo->AddComponent<engine::BoxCollider>();
    body->size = {1, 1, 1};
    GameObject* wall = GameObject::Create("Wall");
    wall->transform()->SetPosition({0, -1, -10});
    auto* box = wall->AddComponent<engine::BoxCollider>();
    box->size = {20, 8, 0.5f};  // from y -5 to 3
    // Makes the new positions and sizes known to the physics queries before the frame casts its
    // rays. The resized wall below needs the same.
    engine::Physics::SyncTransforms();
    CameraFollow* follow = Follow({0, 0, -20});
    follow->m_KeepFocus = true;
    Step();
    // Candidate 0.25 (y 4.31) still sees the wall first; 0.5, 22.5 degrees up, passes above it.
    const Vector3 expected = Vector3::Slerp({0, 0, -20}, {0, 20, -20}, 0.5f);
    ExpectNear(cameraGo->transform()->position(), expected);
    ExpectNear(cameraGo->transform()->forward(), (Vector3::Zero() - expected).Normalized());
    EXPECT_TRUE(follow->m_hit.collider() == body);

    // A wall as high as the arc: no candidate sees the entity, the camera stays in place.
    box->size = {20, 100, 0.5f};
    engine::Physics::SyncTransforms();
    Step();
    // The camera is back on its plain offset, so the lift of the frame before was not stored in
    // it.
    ExpectNear(cameraGo->transform()->position(), {0, 0, -20});
}

TEST_F(Cameras, TheSummaryLineCountsTheLatePassesPerEntityAndOutlivesTheCamera) {
    // Gives the first report line that starts with "camera ", or "none" if there is no such line.
    const auto line = [] {
        for (const std::string& l : engine::RunReport::Lines())
            if (l.starts_with("camera ")) return l;
        return std::string("none");
    };
    CameraFollow* follow = Follow({0, 0, -20});
    EXPECT_EQ(line(), "none") << "no pass yet";
    Step();
    EXPECT_EQ(line(), "camera followed 'Entity' 1 frame");
    Step(2);
    EXPECT_EQ(line(), "camera followed 'Entity' 3 frames");
    GameObject* crate = GameObject::Create("Crate");
    // Changing the entity does not touch the report. The count starts again at 1 with the first
    // pass for the new entity.
    follow->SetEntity(crate->transform());
    EXPECT_EQ(line(), "camera followed 'Entity' 3 frames") << "stands until the next pass";
    Step();
    EXPECT_EQ(line(), "camera followed 'Crate' 1 frame");
    engine::Destroy(cameraGo);  // gone at the end of the next frame, after its pass
    // Three frames add a single pass, the one made before the camera was removed at the end of the
    // first.
    Step(3);
    EXPECT_EQ(line(), "camera followed 'Crate' 2 frames") << "the last count stands";
}

TEST_F(Cameras, TheEntityTakesTheCamerasYawAndTheEntityTagMovesWithIt) {
    GameObject* other = GameObject::Create("Other");
    cameraGo->transform()->SetPosition({0, 10, -20});
    // Built by hand and not with Follow, because the marker has to be on the entity before
    // SetEntity is called.
    auto* follow = cameraGo->AddComponent<CameraFollow>();
    auto* marker = entityGo->AddComponent<engine::MeshRenderer>();
    follow->SetEntity(entityGo->transform());
    EXPECT_EQ(entityGo->tag(), "TAG_CAMERA_ENTITY");
    EXPECT_FALSE(marker->enabled()) << "the entity's marker shows only in edit mode";
    cameraGo->transform()->SetPosition({20, 10, 0});  // looking along -x
    // Called again for the same entity to take a new offset from the moved camera; otherwise the
    // next pass would put the camera back at the old one.
    follow->SetEntity(entityGo->transform());
    Step();
    EXPECT_NEAR(entityGo->transform()->eulerAngles().y, 270, 1e-2f);
    // The camera looks down from a height of 10, yet the entity takes over just the heading, 270
    // degrees for a view along -x.
    EXPECT_NEAR(entityGo->transform()->eulerAngles().x, 0, 1e-3f) << "no pitch";
    EXPECT_NEAR(cameraGo->transform()->eulerAngles().z, 0, 1e-3f) << "no roll";
    // The tag marks one entity at a time: the old one is set back to Untagged when the new one
    // gets it.
    follow->SetEntity(other->transform());
    EXPECT_EQ(entityGo->tag(), "Untagged");
    EXPECT_EQ(other->tag(), "TAG_CAMERA_ENTITY");
}

TEST_F(Cameras, SetDistancePlacesTheCameraAtOnceAndNeverTakesNaN) {
    engine::LogCapture log;
    // The camera starts on the entity: the offset has no direction, so the camera's
    // forward is used, and the camera never takes NaN.
    cameraGo->transform()->SetPosition(Vector3::Zero());
    // Turned by 90 degrees the camera faces +x, so a distance of 20 behind the entity along that
    // direction is (-20, 0, 0).
    cameraGo->transform()->SetEulerAngles({0, 90, 0});
    auto* follow = cameraGo->AddComponent<CameraFollow>();
    follow->SetEntity(entityGo->transform());
    follow->SetDistance(20);
    EXPECT_TRUE(log.Contains("dis->20"));
    ExpectNear(cameraGo->transform()->position(), {-20, 0, 0});
    // A negative distance is raised to 0.1, which is what the log shows, before the late pass
    // applies the lower limit.
    follow->SetDistance(-3);
    EXPECT_TRUE(log.Contains("dis->0.1"));
    // The late pass that SetDistance runs takes the part beyond the fade limit at once;
    // before any frame has run there is no time to smooth the rest.
    EXPECT_NEAR(follow->m_CurOffset.Magnitude(), 9, 1e-5f);
    // A zero offset has no direction either. This time an earlier good one is known, so it is used
    // and not the camera's forward.
    follow->SetOffset(Vector3::Zero());
    follow->SetDistance(15);
    ExpectNear(cameraGo->transform()->position(), {-15, 0, 0});  // the last good direction
    // A bad value in the offset or the smoothing would carry over from pass to pass, so a few
    // frames run before the final check.
    for (int i = 0; i < 3; ++i) Step();
    const Vector3 p = cameraGo->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

// A missing entity is logged and not treated as an error. Neither the late pass nor SetDistance
// may move the camera then.
TEST_F(Cameras, WithoutAnEntityFollowingLogsAndTheLatePassDoesNothing) {
    engine::LogCapture log;
    cameraGo->transform()->SetPosition({1, 2, 3});
    auto* follow = cameraGo->AddComponent<CameraFollow>();
    Step();
    EXPECT_TRUE(log.Contains("camera follow entity is null"));
    follow->SetDistance(30);
    ExpectNear(cameraGo->transform()->position(), {1, 2, 3});
}

TEST_F(Cameras, FocusModeSwapsTheLimitsAndClipPlanesAndExitPutsThemBack) {
    CameraFollow* follow = Follow({0, 0, -20});
    Step();
    engine::LogCapture log;
    // The larger limit comes first here and second in the orthographic test below; in both cases
    // the camera is placed at the larger one.
    follow->EnterFC(15, 5, 500, 0.5f);
    EXPECT_FLOAT_EQ(follow->scaleMinLimit, 5);
    EXPECT_FLOAT_EQ(follow->scaleMaxLimit, 15);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 500);
    EXPECT_FLOAT_EQ(follow->OrthOffset, 0);
    EXPECT_NEAR(Distance(), 15, 1e-4f) << "placed at the larger limit";
    EXPECT_TRUE(log.Contains("设置初始位置前Dis:20"));
    EXPECT_TRUE(log.Contains("设置初始位置后Dis:15"));
    // The values from before are read through static functions, so they are kept for the class and
    // not per camera.
    EXPECT_FLOAT_EQ(CameraFollow::bfMin(), 10);
    EXPECT_FLOAT_EQ(CameraFollow::bfFar(), 1000);

    follow->ExitFC();
    EXPECT_FLOAT_EQ(follow->OrthOffset, 50) << "a fixed value, not the 20 before";
    EXPECT_FLOAT_EQ(follow->scaleMinLimit, 10);
    EXPECT_FLOAT_EQ(follow->scaleMaxLimit, 40);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1000);
    // The 15 lies within the restored limits of 10 and 40, so nothing pulls the camera away from
    // where focus mode left it.
    EXPECT_NEAR(Distance(), 15, 1e-4f) << "not moved";

    // A second ExitFC has nothing saved to restore: it only logs.
    follow->scaleMaxLimit = 33;
    // The limit was changed to 33 by hand. If a second call restored the saved values again, it
    // would be back at 40.
    follow->ExitFC();
    EXPECT_TRUE(log.Contains("ExitFC without EnterFC"));
    EXPECT_FLOAT_EQ(follow->scaleMaxLimit, 33);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
}

// Focus mode sets OrthOffset to 0, so the view size equals the distance. With the usual offset of
// 20, a distance of 12 would give a negative size.
TEST_F(Cameras, FocusModeSizesAnOrthographicCamera) {
    camera->orthographic = true;
    CameraFollow* follow = Follow({0, 0, -40});
    follow->EnterFC(8, 12, 1, 100);
    EXPECT_NEAR(Distance(), 12, 1e-4f);
    EXPECT_NEAR(camera->orthographicSize, 12, 1e-4f);
}

// Stands in for a canvas that follows the entity and counts its calls. It has to be a component as
// well as a FollowedCanvas, so that it can be attached below the entity and found there.
class RecordingCanvas : public engine::Behaviour, public Game::Camera::FollowedCanvas {
    STOREY_COMPONENT(RecordingCanvas)

  public:
    void UpdateSibling() override { ++siblingUpdates; }
    void RefreshPosition() override { ++refreshes; }
    int siblingUpdates = 0;
    int refreshes = 0;
};

TEST_F(Cameras, TheCanvasUnderTheEntityIsToldAfterEachPassAndEachSetDistance) {
    GameObject* label = GameObject::Create("Label", entityGo->transform());
    auto* canvas = label->AddComponent<RecordingCanvas>();
    CameraFollow* follow = Follow({0, 0, -20});
    Step(2);
    EXPECT_EQ(canvas->siblingUpdates, 2);
    follow->SetDistance(25);
    // A count of 1 after two frames and one SetDistance shows that plain passes do not refresh the
    // position.
    EXPECT_EQ(canvas->refreshes, 1);
    EXPECT_EQ(canvas->siblingUpdates, 3) << "SetDistance runs the late pass";
}

// ---- the free-moving camera ----------------------------------------------------------------

class FreeCamera : public Cameras {
  protected:
    // Adds a mover on a rig of its own that moves the shared entity. The bounds reach 500 units to
    // either side, out of the way unless a test shrinks them, and are synced so that the mover
    // reads their real size.
    void Prepare() override {
        Cameras::Prepare();
        rig = GameObject::Create("Rig");
        move = rig->AddComponent<CameraMove>();
        move->SetEntity(entityGo->transform());
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition({0, 0, 0});
        bounds = ground->AddComponent<engine::BoxCollider>();
        bounds->size = {1000, 1, 1000};
        move->m_Bounds = bounds;
        engine::Physics::SyncTransforms();
    }
    Vector3 At() const { return entityGo->transform()->position(); }

    GameObject* rig = nullptr;
    CameraMove* move = nullptr;
    engine::BoxCollider* bounds = nullptr;
};

TEST_F(FreeCamera, AOneFingerDragMovesTheEntityAgainstTheFingerWithinTheBounds) {
    struct Case {
        Vector2 drag;      // pixels, one frame
        float yaw;         // the entity's heading
        float halfBox;     // the bounds' half size in x and z
        Vector3 expected;  // the entity, starting at (0, 2, 0)
    };
    // 100 dpi and speed 10: 0.5 * 10 = 5 units per inch of finger travel.
    const Case cases[] = {
        {{50, 100}, 0, 500, {-2.5f, 2, -5}},
        {{-40, 0}, 0, 500, {2, 2, 0}},
        {{50, 100}, 90, 500, {-5, 2, 2.5f}},  // in the entity's own frame
        {{50, 100}, 0, 3, {-2.5f, 2, -3}},    // clamped in z, y untouched
        {{-400, 0}, 0, 3, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::ToString(c.expected));
        Reset();
        // The box is resized and synced before the first frame of the row, so the clamp works with
        // the new size from the start.
        bounds->size = {2 * c.halfBox, 1, 2 * c.halfBox};
        engine::Physics::SyncTransforms();
        entityGo->transform()->SetPosition({0, 2, 0});
        entityGo->transform()->SetEulerAngles({0, c.yaw, 0});
        // The finger goes down one frame before it moves, so the travel of the second frame is
        // exactly the row's drag.
        InputInjector::TouchBegan(0, {400, 400});
        Step();
        InputInjector::TouchMoved(0, Vector2{400, 400} + c.drag);
        Step();
        // In the first row 50 and 100 pixels are 0.5 and 1 inch, times 5 gives 2.5 and 5 units
        // against the finger. At a heading of 90 degrees the same move turns into -5 in x and 2.5
        // in z.
        ExpectNear(At(), c.expected);
        EXPECT_TRUE(move->m_Draging);
    }
}

TEST_F(FreeCamera, AfterTheFingerLiftsTheEntityGlidesOutAndStops) {
    InputInjector::TouchBegan(0, {400, 400});
    Step();
    InputInjector::TouchMoved(0, {400, 450});  // 0.5 inch: 2.5 units in one frame, 160 units/s
    Step();
    // The velocity has the sign of the finger's motion, while the entity moves the other way. That
    // is why the glide checked below is negative.
    ExpectNear(move->m_Velocity, {0, 0, 160});
    EXPECT_TRUE(move->IsCameraMoving(0.5));
    const float dragged = At().z;
    InputInjector::TouchEnded(0, {400, 450});
    // Counts the frames in which the velocity still changes. The 600 frames reach well past the
    // expected end, so a glide that did not stop would give a larger count.
    int gliding = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const Vector3 before = move->m_Velocity;
        Step();
        if (move->m_Velocity != before) ++gliding;
    }
    // Each frame the speed is multiplied by 0.1^(1/64) and the entity moves by it; the
    // glide stops once the speed is practically zero (below 1e-5), after 462 frames.
    EXPECT_EQ(gliding, 462);
    // The first glide frame moves 2.5 units times r, with r = 0.1^(1/64), about 0.96466, and the
    // following ones shrink by r. The sum is 2.5 * r / (1 - r), about 68.24.
    EXPECT_NEAR(At().z - dragged, -68.2446f, 1e-2f);
    EXPECT_TRUE(Vector3::Approximately(move->m_Velocity, Vector3::Zero()));
    EXPECT_FALSE(move->IsCameraMoving(1e-5));
}

TEST_F(FreeCamera, AFingerRestingLongerThan100MsLeavesNoGlide) {
    struct Case {
        int restFrames;  // 1/64 s each: 15 ms counted per frame
        bool glides;
    };
    // After 7 resting frames the counter stands at 105 and the glide still survives. The 8th frame
    // ends it, and the counter goes no higher, which is why the expected value is capped at 7
    // frames.
    for (const Case c : {Case{7, true}, Case{8, false}, Case{20, false}}) {
        SCOPED_TRACE(c.restFrames);
        Reset();
        InputInjector::TouchBegan(0, {400, 400});
        Step();
        InputInjector::TouchMoved(0, {400, 450});
        Step();
        for (int i = 0; i < c.restFrames; ++i) Step();
        EXPECT_EQ(move->m_pressTime, std::min(c.restFrames, 7) * 15);
        InputInjector::TouchEnded(0, {400, 450});
        Step();
        // Taken after the frame in which the finger lifts, so movement within that frame does not
        // pass for a glide.
        const Vector3 lifted = At();
        Step(5);
        EXPECT_EQ(At() != lifted, c.glides);
    }
}

TEST_F(FreeCamera, KeysMoveWhileTwoFingersRestAndOppositeKeysCancel) {
    struct Case {
        std::vector<KeyCode> keys;
        Vector3 expected;  // after one frame: 10 units/s * 1/64 s
    };
    // 0.15625 units. Two keys at right angles move the entity by this much on both axes; the
    // diagonal is not shortened to the same speed.
    const float s = 10.0f / 64.0f;
    const Case cases[] = {
        {{KeyCode::W}, {0, 0, s}},
        {{KeyCode::UpArrow}, {0, 0, s}},
        {{KeyCode::S}, {0, 0, -s}},
        {{KeyCode::A}, {-s, 0, 0}},
        {{KeyCode::D}, {s, 0, 0}},
        {{KeyCode::W, KeyCode::S}, {0, 0, 0}},
        {{KeyCode::W, KeyCode::A}, {-s, 0, s}},
        {{KeyCode::DownArrow, KeyCode::RightArrow}, {s, 0, -s}},
        {{KeyCode::W, KeyCode::UpArrow}, {0, 0, s}},  // one test per direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size());
        Reset();
        // Keys count just while a touch is down, as the next test shows, so the fingers are needed
        // even for a test of the keyboard.
        InputInjector::TouchBegan(0, {100, 100});
        InputInjector::TouchBegan(1, {700, 100});
        Step();
        for (KeyCode k : c.keys) InputInjector::PressKey(k);
        // Two fingers moving: no drag (the pinch is free to act), the keys still move.
        InputInjector::TouchMoved(0, {90, 100});
        InputInjector::TouchMoved(1, {710, 100});
        Step();
        ExpectNear(At(), c.expected, 1e-5f);
        EXPECT_FALSE(move->m_Draging);
        ExpectNear(move->m_Velocity, Vector3::Zero(), 0);  // keys do not make a glide
    }
}

// Without a touch the mover skips the frame's input as a whole, so held keys, the mouse button and
// the axis must leave the entity exactly in place.
TEST_F(FreeCamera, WithoutATouchNothingMovesNotEvenByMouseOrKeys) {
    InputInjector::PressKey(KeyCode::W);
    InputInjector::PressMouse(0);
    InputInjector::SetAxis("Mouse X", 5);
    Step(3);
    ExpectNear(At(), Vector3::Zero(), 0);
}

TEST_F(FreeCamera, TheLeftMouseButtonDragsWhileAtMostOneFingerIsDown) {
    // The finger rests and adds no movement of its own. It is there because the mouse drag, too,
    // needs a touch.
    InputInjector::TouchBegan(0, {100, 100});
    Step();
    InputInjector::PressMouse(0);
    InputInjector::SetAxis("Mouse X", 2);
    InputInjector::SetAxis("Mouse Y", -1);
    Step();
    // 2 axis units / 100 dpi * (10 * 10) = 2 units, against the motion.
    ExpectNear(At(), {-2, 0, 1});
    // The 2 units and 1 unit of this frame times 64 frames a second, again with the sign of the
    // input and not of the entity's motion.
    ExpectNear(move->m_Velocity, {2 * 64.0f, 0, -64.0f}, 1e-2f);
    InputInjector::PressMouse(1);  // with the right button held too: no drag (that is the orbit)
    InputInjector::SetAxis("Mouse X", 2);
    Step();
    EXPECT_FALSE(move->m_Draging);
}

// The leader stands far outside the box of 1 unit to either side, and a velocity is set. Neither
// the clamp nor the glide may change the copied position, which is compared exactly.
TEST_F(FreeCamera, AFollowerOverridesEverythingEvenTheBounds) {
    bounds->size = {2, 1, 2};
    engine::Physics::SyncTransforms();
    GameObject* leader = GameObject::Create("Leader");
    leader->transform()->SetPosition({50, 1, -70});
    move->SetFollower(leader->transform());
    move->m_Velocity = {10, 0, 0};
    Step();
    ExpectNear(At(), {50, 1, -70}, 0);
    leader->transform()->SetPosition({51, 1, -70});
    Step();
    ExpectNear(At(), {51, 1, -70}, 0);
}

// The threshold itself counts as moving and the sign is ignored. In the third row the velocity is
// about 0.69 long, yet no component reaches 0.5, so it does not count.
TEST_F(FreeCamera, IsCameraMovingComparesEachComponentWithTheThreshold) {
    struct Case {
        Vector3 velocity;
        bool moving;
    };
    for (const Case c : {Case{{0.5f, 0, 0}, true}, Case{{0, 0, -0.5f}, true}, Case{{0.49f, 0, 0.49f}, false},
                         Case{{0, 0, 0}, false}}) {
        move->m_Velocity = c.velocity;
        EXPECT_EQ(move->IsCameraMoving(0.5), c.moving) << engine::ToString(c.velocity);
    }
}

TEST_F(FreeCamera, AMissingMoveBoxLogsOnceAndSkipsTheClamp) {
    engine::LogCapture log;
    // Both the collider and the box taken from it are removed, so the drag of one inch moves the
    // full 5 units.
    move->m_Bounds.reset();
    move->SetMoveBoxCollider(nullptr);
    InputInjector::TouchBegan(0, {400, 400});
    Step();
    InputInjector::TouchMoved(0, {400, 500});
    Step();
    ExpectNear(At(), {0, 0, -5});
    EXPECT_EQ(log.Count("has no move box collider"), 1u);
    // Setting a box again takes its bounds as they are now.
    bounds->size = {2, 1, 2};
    engine::Physics::SyncTransforms();
    // The clamp uses the bounds as of this call, so the resize and the sync have to come first.
    // Another inch of drag would lead to -10 and is held at -1.
    move->SetMoveBoxCollider(bounds);
    move->m_Velocity = {};
    InputInjector::TouchMoved(0, {400, 600});
    Step();
    ExpectNear(At(), {0, 0, -1});
}

TEST_F(FreeCamera, AFrameOfNoTimeMovesButKeepsTheVelocity) {
    InputInjector::TouchBegan(0, {400, 400});
    Step();
    InputInjector::TouchMoved(0, {400, 450});
    Step();
    const Vector3 velocity = move->m_Velocity;
    InputInjector::TouchMoved(0, {400, 500});
    // The drag goes by pixels and not by time, so 50 more pixels still add 2.5 units. The velocity
    // would be that distance divided by the frame time, so it keeps its last value.
    engine_->Step(0);
    ExpectNear(At(), {0, 0, -5});
    EXPECT_EQ(move->m_Velocity, velocity) << "no division by a frame of no time";
}

TEST_F(FreeCamera, TheFollowCameraRunsTheMoveFirstThenFollows) {
    // The follow camera on a child of the rig, the mover on the rig: the mover runs its
    // own late move (the follow camera finds movers only on its object and below).
    auto* follow = cameraGo->AddComponent<CameraFollow>();
    cameraGo->transform()->SetPosition({0, 10, -20});
    follow->SetEntity(entityGo->transform());
    auto* sameObjectMove = cameraGo->AddComponent<CameraMove>();
    sameObjectMove->SetEntity(entityGo->transform());
    // Switches off the fixture's own mover, which drives the same entity and would add a second
    // movement.
    rig->SetActive(false);
    Step();
    EXPECT_EQ(follow->cameraMove(), sameObjectMove);
    sameObjectMove->m_Velocity = {0, 0, 64};
    Step();
    // The entity glided first (against the velocity), the camera followed in the same frame.
    EXPECT_LT(At().z, 0);
    // Had the camera followed before the glide, it would be one frame's movement behind the entity
    // here.
    ExpectNear(cameraGo->transform()->position(), At() - follow->m_CurOffset);
}

// The mover sits on the parent of the follow camera's object, where the follow camera does not
// look. It then has to run its late move by itself, or the glide would stand still.
TEST_F(FreeCamera, AMoverOutsideTheFollowCamerasReachStillGlides) {
    GameObject* child = GameObject::Create("Cam", rig->transform());
    child->transform()->SetPosition({0, 10, -20});
    auto* follow = child->AddComponent<CameraFollow>();
    follow->SetEntity(entityGo->transform());
    Step();
    EXPECT_EQ(follow->cameraMove(), nullptr);
    move->m_Velocity = {0, 0, 64};
    Step();
    EXPECT_LT(At().z, 0) << "the mover ran its own late move";
}

TEST_F(FreeCamera, TheUnusedOverUITestOnlyLogs) {
    engine::LogCapture log;
    EXPECT_FALSE(move->IsMouseOrTouchOnUI(rig));
    EXPECT_TRUE(log.Contains("IsMouseOrTouchOnUI:Use"));
    // Setting the speed derives two factors from it: half of it for fingers, 4 * 0.5 = 2, and ten
    // times it for the mouse, 4 * 10 = 40. Resetting goes back to 10 and so to 100 for the mouse.
    move->SetSpeed(4);
    EXPECT_FLOAT_EQ(move->m_MobileSpeed, 2);
    EXPECT_FLOAT_EQ(move->m_MouseSpeed, 40);
    move->ResetSpeed();
    EXPECT_FLOAT_EQ(move->Speed(), 10);
    EXPECT_FLOAT_EQ(move->m_MouseSpeed, 100);
}

// ---- shake, copying, focus data ------------------------------------------------------------

TEST_F(Cameras, AShakeOfTwoMovesTheObjectOnNineteenFramesAndStopsOnTheTwentieth) {
    GameObject* go = GameObject::Create("Shaken");
    go->transform()->SetPosition({1, 5, 1});
    auto* shake = go->AddComponent<Game::Camera::CameraShake>();
    // The draws go round -2, -1, 0, 1, 2, 3.
    int draw = 0;
    // Replaces the random numbers as long as this object lives, which makes the heights
    // predictable. The lambda also counts its calls, so draw tells how often the shake asked for a
    // number.
    engine::ScopedRandomSource source([&](float, float) { return static_cast<float>(draw++ % 6 - 2); });
    shake->Shake(2, 1);
    std::vector<float> heights;
    for (int frame = 0; frame < 22; ++frame) {
        Step();
        heights.push_back(go->transform()->position().y);
    }
    EXPECT_EQ(draw, 19) << "one draw per moving frame";
    EXPECT_FALSE(shake->m_BisOnShake);
    // A draw moves the object by 0.05 times its value from the resting height of 5, not from the
    // height before: -2 gives 4.9 and 3 gives 5.15. The draw of 0 ends at the same height as the
    // -1 before it.
    const float expected[6] = {5 - 0.1f, 5 - 0.05f, 5 - 0.05f, 5 + 0.05f, 5 + 0.1f, 5 + 0.15f};
    for (int frame = 0; frame < 19; ++frame) EXPECT_NEAR(heights[frame], expected[frame % 6], 1e-5f) << frame;
    // The 19th moving frame draws -2 again, so the object is left at 4.9 and not put back to 5.
    EXPECT_NEAR(heights[19], heights[18], 0) << "stopped where the last step put it";
    EXPECT_NEAR(heights[21], heights[18], 0);
    // With the change in height taken out, the position must match the start, so the shake left x
    // and z alone.
    ExpectNear(go->transform()->position() - Vector3{0, heights[18] - 5, 0}, {1, 5, 1}, 1e-5f);
}

TEST_F(Cameras, FloatCameraUpdateCopiesTheOtherCameraEveryFrame) {
    GameObject* floatGo = GameObject::Create("FloatCamera");
    auto* own = floatGo->AddComponent<engine::Camera>();
    auto* copier = floatGo->AddComponent<FloatCameraUpdate>();
    Step();
    cameraGo->transform()->SetPosition({1, 2, 3});
    cameraGo->transform()->SetEulerAngles({10, 20, 0});
    camera->fieldOfView = 35;
    camera->nearClipPlane = 2;
    camera->farClipPlane = 300;
    camera->orthographicSize = 7;
    Step();
    // Without a source camera the copier leaves its own object untouched, although the main camera
    // has already been moved and changed.
    ExpectNear(floatGo->transform()->position(), Vector3::Zero(), 0);  // nothing to copy yet
    copier->m_AsyncCamera = camera;
    Step();
    ExpectNear(floatGo->transform()->position(), {1, 2, 3}, 0);
    // Compared as an angle, because two quaternions can differ in sign and still be the same
    // rotation.
    EXPECT_LT(engine::Quaternion::Angle(floatGo->transform()->rotation(), cameraGo->transform()->rotation()), 1e-3f);
    EXPECT_EQ(own->fieldOfView, 35);
    EXPECT_EQ(own->nearClipPlane, 2);
    EXPECT_EQ(own->farClipPlane, 300);
    EXPECT_EQ(own->orthographicSize, 7);
}

// Checks the defaults of a component that has just been added; other code may rely on them where a
// scene sets no values.
TEST_F(Cameras, CameraFocusCarriesItsTwoValues) {
    auto* focus = entityGo->AddComponent<Game::Camera::CameraFocus>();
    EXPECT_FLOAT_EQ(focus->m_cameraSize, 80);
    EXPECT_FLOAT_EQ(focus->m_cameraMoveSpeed, 0.2f);
}

}  // namespace
