// Renderers becoming visible to a camera and invisible to all cameras, once per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Visibility.h"

namespace {

using engine::Bounds;
using engine::Camera;
using engine::GameObject;
using engine::Vector3;

// Records what its object's renderer reports.
class Watcher : public engine::Behaviour, public engine::VisibilityListener {
    STOREY_COMPONENT(Watcher)

  public:
    // Kept in order of arrival, so a test can compare the whole history and catch both repeated
    // and missing reports.
    std::vector<std::string> events;
    void OnBecameVisible() override { events.push_back("visible"); }
    void OnBecameInvisible() override { events.push_back("invisible"); }
};

// Destroys its object when it becomes visible.
class Destroyer : public engine::Behaviour, public engine::VisibilityListener {
    STOREY_COMPONENT(Destroyer)

  public:
    // Runs inside the visibility report itself, so the object is destroyed while the engine is
    // still going through the renderers.
    void OnBecameVisible() override { engine::Destroy(gameObject()); }
    void OnBecameInvisible() override {}
};

class Visibility : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since the screen size and the camera below are set on
        // the engine it prepares.
        HeadlessEngineTest::SetUp();
        // The 4:3 shape matters: the side edges expected in the plane cases, 10 * 4/3 = 13.33 and
        // 5 * 4/3 = 6.67, follow from it.
        engine::Screen::SetResolution(800, 600);
        camera = GameObject::Create("Camera")->AddComponent<Camera>();  // at the origin, looking along +z
    }
    // A unit cube at `at` with a watcher.
    Watcher* Cube(Vector3 at) {
        GameObject* go = engine::CreatePrimitive(engine::PrimitiveType::Cube);
        go->transform()->SetPosition(at);
        return go->AddComponent<Watcher>();
    }
    Camera* camera = nullptr;
};

TEST_F(Visibility, BoundsInViewTestsThePlanesOfAPerspectiveAndAnOrthographicView) {
    Camera* cam = camera;
    // tan(45 degrees) is 1, so at z = 10 the view reaches 10 up and down and 13.33 to each side.
    cam->fieldOfView = 90;  // half height = distance; half width = 4/3 of it
    cam->nearClipPlane = 1;
    cam->farClipPlane = 100;
    struct Case {
        Vector3 center;
        float size;
        bool orthographic;
        bool inView;
    };
    // `size` is the full edge, so a box of size 1 reaches 0.5 from its centre. The box at x = 13.9
    // starts at 13.4, just outside the edge at its centre's depth; it counts as in view because
    // its far face at z = 10.5 meets a wider view, 10.5 * 4/3 = 14. The near-plane pair works
    // alike: 0.2 reaches to 0.3 and stays out, while 0.8 reaches to 1.1, past the plane at 1.
    const Case cases[] = {
        {{0, 0, 10}, 1, false, true},          // straight ahead
        {{0, 0, -10}, 1, false, false},        // behind
        {{0, 0, 0.2f}, 0.2f, false, false},    // before the near plane
        {{0, 0, 0.8f}, 0.6f, false, true},     // reaching past the near plane
        {{0, 0, 150}, 1, false, false},        // beyond the far plane
        {{0, 12, 10}, 1, false, false},        // above the view (its edge at y = 10)
        {{0, 10.4f, 10}, 1, false, true},      // overlapping the top edge
        {{13.9f, 0, 10}, 1, false, true},      // overlapping the right edge (x = 13.33)
        {{15, 0, 10}, 1, false, false},        // right of it
        {{0, 4, 10}, 1, true, true},           // orthographic size 5: inside
        {{0, 6, 10}, 1, true, false},          // above
        {{-6.5f, 0, 10}, 1, true, true},       // the left edge at x = -6.67
        {{-8, 0, 10}, 1, true, false},
    };
    for (const Case& c : cases) {
        // The same camera serves both projections, so the clip planes set above hold for the
        // orthographic cases too.
        cam->orthographic = c.orthographic;
        EXPECT_EQ(engine::BoundsInView(*cam, Bounds(c.center, Vector3::One() * c.size)), c.inView)
            << c.center.x << "," << c.center.y << "," << c.center.z << (c.orthographic ? " ortho" : "");
    }
}

TEST_F(Visibility, ARendererReportsItsFirstSightingAndEachChangeOnce) {
    Watcher* w = Cube({0, 0, 10});
    auto* r = w->GetComponent<engine::MeshRenderer>();
    // Visibility is worked out during Step, so a cube placed in full view still counts as unseen
    // until a frame has run.
    EXPECT_FALSE(r->isVisible()) << "nothing is visible before the first pass";
    engine_->Step();
    EXPECT_TRUE(r->isVisible());
    engine_->Step();
    EXPECT_EQ(w->events, std::vector<std::string>{"visible"}) << "reported once, not every frame";

    w->transform()->SetPosition({0, 0, -10});  // behind the camera
    engine_->Step();
    EXPECT_FALSE(r->isVisible());
    w->transform()->SetPosition({0, 0, 10});
    engine_->Step();
    // The full history shows that coming back into view is reported again, not just the first
    // sighting.
    EXPECT_EQ(w->events, (std::vector<std::string>{"visible", "invisible", "visible"}));
}

TEST_F(Visibility, HiddenByTheRendererTheLayerMaskOrTheCameras) {
    Watcher* w = Cube({0, 0, 10});
    auto* r = w->GetComponent<engine::MeshRenderer>();
    engine_->Step();
    ASSERT_TRUE(r->isVisible());

    r->SetEnabled(false);
    engine_->Step();
    EXPECT_FALSE(r->isVisible()) << "a disabled renderer is invisible";
    r->SetEnabled(true);
    engine_->Step();
    EXPECT_TRUE(r->isVisible()) << "and seen again once enabled";

    r->renderingLayerMask = 0;  // draws on no layer
    engine_->Step();
    EXPECT_FALSE(r->isVisible());
    // The renderer's mask is restored in the same frame in which the camera stops drawing its
    // layer. No step runs in between, so the renderer stays invisible throughout and no report is
    // added.
    r->renderingLayerMask = 1;

    w->gameObject()->SetLayer(3);
    // Clears bit 3 alone, so the camera goes on drawing the other layers.
    camera->cullingMask = ~(1 << 3);
    engine_->Step();
    EXPECT_FALSE(r->isVisible()) << "a camera that does not draw the layer does not see it";

    // The new camera keeps its own default mask, which still includes layer 3, so it sees the cube
    // that the first camera skips.
    auto* second = GameObject::Create("Second")->AddComponent<Camera>();
    engine_->Step();
    EXPECT_TRUE(r->isVisible()) << "any camera is enough";
    second->SetEnabled(false);
    camera->SetEnabled(false);
    engine_->Step();
    EXPECT_FALSE(r->isVisible()) << "no camera sees it";
    // The six are: seen, disabled, enabled, mask 0, second camera, both cameras off. The culled
    // layer adds none because the renderer was already invisible.
    EXPECT_EQ(w->events.size(), 6u) << "one report per change";
}

TEST_F(Visibility, ARendererWithoutAMeshIsSeenAtItsObject) {
    GameObject* go = GameObject::Create("Marker");
    go->transform()->SetPosition({0, 0, 10});
    // The watcher is added before the renderer here, so being told must not depend on which
    // component came first.
    auto* w = go->AddComponent<Watcher>();
    go->AddComponent<engine::MeshRenderer>();
    engine_->Step();
    EXPECT_EQ(w->events, std::vector<std::string>{"visible"});
}

TEST_F(Visibility, AListenerMayDestroyTheObjectItIsToldAbout) {
    Watcher* w = Cube({0, 0, 10});
    w->gameObject()->AddComponent<Destroyer>();
    // Created after the cube that gets destroyed, so it shows that the pass carries on to the
    // remaining renderers.
    Watcher* other = Cube({0, 0, 20});
    engine_->Step();
    // The second frame checks that nothing still refers to the destroyed cube. `w` must not be
    // used from here on, as its object is gone.
    engine_->Step();
    EXPECT_EQ(other->events, std::vector<std::string>{"visible"});
    // Both cubes were made by the same call and share a name, so finding this one means the first
    // has left the scene.
    EXPECT_EQ(engine::GameObject::Find("Cube"), other->gameObject());
}

}  // namespace
