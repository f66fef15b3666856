/*
 * Checks where a canvas puts rectangles and how large its units are, from the anchor rule up to
 * trees read from JSON. Each test builds a small tree on a fresh 800 x 600 screen and reads back
 * scale factors, rectangles or world corners. The two table tests run no frame; the others call
 * Step first, so that the canvas is fitted to the screen, camera or scaler settings just made.
 * Under an overlay canvas world units are pixels, so corners compare directly with screen
 * positions.
 */
#include <cmath>

#include "engine/ui/testing/UITestSupport.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace uitest {
namespace {

using engine::Canvas;
using engine::CanvasScaler;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

class Canvases : public UITest {};

// One row of the anchor table. The two world corners are the in-parent rectangle moved by (400,
// 300), since the canvas has its origin at the centre of the 800 x 600 screen: -40 and -5 become
// 360 and 295.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect inParent;  // rectangle in the canvas's local space
    Vector2 worldLowerLeft;
    Vector2 worldUpperRight;
};

// The size is the anchor span plus sizeDelta, and the pivot sits at anchoredPosition from the
// anchor point. For the bottom bar the span is 800 wide and 0 high, so the size is 800 - 100 = 700
// by 80. The pivot lands at (0, -300 + 10), in the middle of the bottom edge, which puts the
// lower-left corner at (-350, -290).
TEST_F(Canvases, AnchorRuleUnderAnOverlayCanvas) {
    // The 800 x 600 canvas is centred on the screen, one unit per pixel.
    const AnchorCase cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         {-40, -5, 100, 50},
         {360, 295},
         {460, 345}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -40},
         {0, 0},
         {-390, -280, 780, 560},
         {10, 20},
         {790, 580}},
        {"top-left corner",
         {0, 1},
         {0, 1},
         {0, 1},
         {200, 100},
         {15, -25},
         {-385, 175, 200, 100},
         {15, 475},
         {215, 575}},
        {"bottom bar",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {-100, 80},
         {0, 10},
         {-350, -290, 700, 80},
         {50, 10},
         {750, 90}},
        {"bottom-right corner",
         {1, 0},
         {1, 0},
         {1, 0},
         {50, 50},
         {-5, 5},
         {345, -295, 50, 50},
         {745, 5},
         {795, 55}},
    };
    // No frame is stepped here, so the rectangles must be right as soon as the setters have run.
    Canvas* canvas = MakeCanvas();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go =
            engine::GameObject::Create(c.name, canvas->transform(), engine::GameObject::TransformKind::Rect);
        RectTransform* rt = go->rectTransform();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        const Rect r = rt->RectInParent();
        EXPECT_NEAR(r.x, c.inParent.x, 1e-3f);
        EXPECT_NEAR(r.y, c.inParent.y, 1e-3f);
        EXPECT_NEAR(r.width, c.inParent.width, 1e-3f);
        EXPECT_NEAR(r.height, c.inParent.height, 1e-3f);
        Vector3 corners[4];
        rt->GetWorldCorners(corners);
        EXPECT_NEAR(corners[0].x, c.worldLowerLeft.x, 1e-3f);
        EXPECT_NEAR(corners[0].y, c.worldLowerLeft.y, 1e-3f);
        EXPECT_NEAR(corners[2].x, c.worldUpperRight.x, 1e-3f);
        EXPECT_NEAR(corners[2].y, c.worldUpperRight.y, 1e-3f);
        // the hit test agrees with the corners
        EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(
            rt, (c.worldLowerLeft + c.worldUpperRight) * 0.5f, nullptr));
        // One pixel beyond the corner on both axes must miss. The camera is null because an
        // overlay canvas needs no projection from world to screen.
        EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(
            rt, c.worldUpperRight + Vector2{1, 1}, nullptr));
    }
}

// The screen-scaling rows compare screen / reference on each axis. On the tall screen the width
// ratio is 1 and the height ratio 2400 / 1920 = 1.25, and the match value picks between them.
// Half-way it blends their logarithms, which gives sqrt(1.25) = 1.118, where a plain average would
// give 1.125.
TEST_F(Canvases, ScalerFactorTable) {
    using Mode = CanvasScaler::ScaleMode;
    using Match = CanvasScaler::ScreenMatchMode;
    struct Case {
        const char* name;
        Mode mode;
        Match match;
        float matchWidthOrHeight;
        Vector2 reference;
        Vector2 screen;
        float dpi;
        float expected;
    };
    // Expand takes the smaller ratio and Shrink the larger: here 1440 / 1080 = 4/3 and 1920 / 1920
    // = 1. Physical size divides the dpi by 72 points per inch, so 144 gives 2, and a dpi of 0
    // falls back to 96. A zero reference width or a zero screen gives a factor of 1.
    const Case cases[] = {
        {"same as reference",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0,
         {1080, 1920},
         {1080, 1920},
         440,
         1.0f},
        {"half size",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0,
         {1080, 1920},
         {540, 960},
         440,
         0.5f},
        {"tall screen, match width",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0,
         {1080, 1920},
         {1080, 2400},
         440,
         1.0f},
        {"tall screen, match height",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         1,
         {1080, 1920},
         {1080, 2400},
         440,
         1.25f},
        {"tall screen, halfway (log blend)",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0.5f,
         {1080, 1920},
         {1080, 2400},
         440,
         std::sqrt(1.25f)},
        {"expand", Mode::ScaleWithScreenSize, Match::Expand, 0, {1080, 1920}, {1440, 1920}, 440, 1.0f},
        {"shrink", Mode::ScaleWithScreenSize, Match::Shrink, 0, {1080, 1920}, {1440, 1920}, 440, 4.0f / 3.0f},
        {"constant pixel size",
         Mode::ConstantPixelSize,
         Match::MatchWidthOrHeight,
         0,
         {1080, 1920},
         {500, 500},
         440,
         2.0f},
        {"physical points at 144 dpi",
         Mode::ConstantPhysicalSize,
         Match::MatchWidthOrHeight,
         0,
         {1, 1},
         {500, 500},
         144,
         2.0f},
        {"physical points, unknown dpi",
         Mode::ConstantPhysicalSize,
         Match::MatchWidthOrHeight,
         0,
         {1, 1},
         {500, 500},
         0,
         96.0f / 72.0f},
        {"zero reference width",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0,
         {0, 1920},
         {1080, 1920},
         440,
         1.0f},
        {"zero screen",
         Mode::ScaleWithScreenSize,
         Match::MatchWidthOrHeight,
         0.5f,
         {1080, 1920},
         {0, 0},
         440,
         1.0f},
    };
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scaler->uiScaleMode = c.mode;
        scaler->screenMatchMode = c.match;
        scaler->matchWidthOrHeight = c.matchWidthOrHeight;
        scaler->referenceResolution = c.reference;
        // This value is for the constant-pixel-size row. The screen-scaling rows expect numbers
        // without it, so they also show that it is ignored in that mode.
        scaler->scaleFactor = 2.0f;
        const float f = scaler->ComputeScaleFactor(c.screen, c.dpi);
        EXPECT_NEAR(f, c.expected, 1e-4f);
        EXPECT_TRUE(std::isfinite(f));
    }
}

// Matching the height gives 2400 / 1920 = 1.25, and the canvas then measures the screen in its own
// units: 1080 / 1.25 = 864 wide and 1920 high. The root's local scale carries the factor, so
// children laid out in units still end up in pixels.
TEST_F(Canvases, RootCanvasIsFittedToTheScreenInTheUIPhase) {
    engine::Screen::SetResolution(1080, 2400);
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 1;
    auto* panel =
        engine::GameObject::Create("Panel", canvas->transform(), engine::GameObject::TransformKind::Rect);
    panel->rectTransform()->SetAnchorMin({0, 0});
    panel->rectTransform()->SetAnchorMax({1, 1});
    panel->rectTransform()->SetSizeDelta({0, 0});
    Step();
    RectTransform* root = canvas->rectTransform();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.25f);
    EXPECT_NEAR(root->rect().width, 864, 1e-3f);
    EXPECT_NEAR(root->rect().height, 1920, 1e-3f);
    EXPECT_NEAR(root->localScale().x, 1.25f, 1e-6f);
    Vector3 corners[4];
    panel->rectTransform()->GetWorldCorners(corners);  // the panel covers the screen in pixels
    EXPECT_NEAR(corners[0].x, 0, 1e-3f);
    EXPECT_NEAR(corners[0].y, 0, 1e-3f);
    EXPECT_NEAR(corners[2].x, 1080, 1e-2f);
    EXPECT_NEAR(corners[2].y, 2400, 1e-2f);

    // a rotated phone: the next frame refits
    engine::Screen::SetResolution(2400, 1080);
    Step();
    // Height still decides: 1080 / 1920 = 0.5625, so the canvas grows to about 4267 units wide for
    // the 2400 pixels.
    EXPECT_NEAR(canvas->scaleFactor(), 1080.0f / 1920.0f, 1e-5f);
    panel->rectTransform()->GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, 2400, 1e-2f);
    EXPECT_NEAR(corners[2].y, 1080, 1e-2f);
}

// An orthographic size of 5 is half the view height, so 10 world units span 600 pixels and one
// canvas unit becomes 10 / 600. The camera at z = -10 with a plane distance of 10 puts the canvas
// at z = 0.
TEST_F(Canvases, CameraCanvasFillsTheCameraViewAtItsPlaneDistance) {
    auto* camGo = engine::GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    camGo->transform()->SetPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = cam;
    canvas->planeDistance = 10;
    engine::Image* img = MakeImage("Centre", canvas->transform(), {350, 250, 100, 100});
    Step();
    // 600 pixels of height span 10 world units
    EXPECT_NEAR(canvas->rectTransform()->localScale().x, 10.0f / 600.0f, 1e-6f);
    EXPECT_NEAR(canvas->rectTransform()->position().z, 0, 1e-4f);
    EXPECT_EQ(canvas->eventCamera(), cam);
    const Vector2 screenCentre =
        engine::RectTransformUtility::WorldToScreenPoint(cam, img->transform()->position());
    EXPECT_NEAR(screenCentre.x, 400, 1e-2f);
    EXPECT_NEAR(screenCentre.y, 300, 1e-2f);
    // The right edge lies at 350 + 100 = 450, so 445 is five pixels inside and 455 five outside.
    // The camera is passed because this canvas does not lie in pixel space.
    EXPECT_TRUE(
        engine::RectTransformUtility::RectangleContainsScreenPoint(img->rectTransform(), {445, 300}, cam));
    EXPECT_FALSE(
        engine::RectTransformUtility::RectangleContainsScreenPoint(img->rectTransform(), {455, 300}, cam));
}

// Component types are found by name, so this relies on the registration done in the fixture's
// SetUp.
TEST_F(Canvases, ObjectTreesBuildUIFromTheirFields) {
    // Enum fields are given as numbers: type 3 is read back below as Filled, and uiScaleMode 1
    // scales with the screen, 800 / 400 = 2.
    const char* json = R"({
        "name": "Hud", "rectTransform": {},
        "components": [
            {"type": "Canvas", "fields": {"sortingOrder": 3}},
            {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [400, 300], "matchWidthOrHeight": 0}},
            {"type": "GraphicRaycaster"}
        ],
        "children": [
            {"name": "Bar", "rectTransform": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "sizeDelta": [0, 40]},
             "components": [
                {"type": "Image", "fields": {"color": "#FF0000", "type": 3, "fillMethod": 0, "fillAmount": 0.25}},
                {"type": "Button", "fields": {"interactable": false}}
             ]},
            {"name": "Label", "rectTransform": {"sizeDelta": [200, 20]},
             "components": [{"type": "Text", "fields": {"text": "Hello", "fontSize": 20, "alignment": 4}}]}
        ]
    })";
    auto tree = engine::ParseObjectTree(json);
    ASSERT_TRUE(tree) << tree.error();
    // The capture has to be in place before the tree is built, or messages about skipped parts
    // would be lost.
    engine::LogCapture log;
    engine::GameObject* hud = engine::InstantiateTree(*tree);
    ASSERT_NE(hud, nullptr);
    // The message is built only on failure, when the log holds at least the matching line, so
    // front() never meets an empty list.
    EXPECT_FALSE(log.Contains("skipped")) << log.Lines().front();
    Step();
    auto* canvas = hud->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 3);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
    auto* bar = hud->transform()->Find("Bar")->gameObject();
    auto* image = bar->GetComponent<engine::Image>();
    EXPECT_EQ(image->type(), engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_EQ(image->color(), engine::Color(1, 0, 0, 1));
    EXPECT_FALSE(bar->GetComponent<engine::Button>()->interactable());
    // the bar spans the screen's width at the bottom, 40 reference units (80 pixels) tall
    Vector3 corners[4];
    bar->rectTransform()->GetWorldCorners(corners);
    EXPECT_NEAR(corners[2].x, 800, 1e-2f);
    EXPECT_NEAR(corners[2].y, 80, 1e-2f);
    // a copy keeps the field values
    engine::GameObject* copy = engine::Instantiate(*hud);
    EXPECT_EQ(copy->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>()->text(), "Hello");
}

}  // namespace
}  // namespace uitest
