/*
 * Drives an eraser component through a headless engine and checks how it clears a mask laid over a
 * picture. The fixture builds the canvas first, hangs a card under it with the eraser attached,
 * and steps one frame before screen points are worked out. The tests then either inject mouse
 * input and step frames, or call the stamping and drawing methods directly. Results are read
 * twice: from the component's running count and from the mask's own pixels, so the two can be
 * checked against each other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/testing/HeadlessEngineTest.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"
#include "scene/SceneLua.h"
#include "scene/eraser/ColorEraser.h"

namespace {

using engine::GameObject;
using engine::Vector2;

// A 100 x 100 picture on an overlay canvas tagged "TAG_CANVAS_UI", covered by an eraser
// on the picture's own object.
class ColorEraserTest : public engine::testing::HeadlessEngineTest {
  protected:
    void SetUp() override {
        HeadlessEngineTest::SetUp();
        Common::Utils::RegisterSceneComponentTypes();
        GameObject* ui = GameObject::Create("UICanvas", nullptr, GameObject::TransformKind::Rect);
        ui->SetTag(ColorEraser::TAG_CANVAS_UI);
        ui->AddComponent<engine::Canvas>();
        canvas_ = ui;
    }
    // Builds a card, steps a frame and returns its eraser. The card is exactly width by height, so
    // one local unit is one texel and local (0, 0) on a 100 x 100 card is texel (50, 50).
    ColorEraser* Eraser(int width = 100, int height = 100, bool withTexture = true) {
        GameObject* card = GameObject::Create("Card", canvas_->transform(), GameObject::TransformKind::Rect);
        // The card stays inactive until the sprite and the image handle are set, so the eraser
        // becomes active with its picture already in place.
        card->SetActive(false);
        auto* rect = card->rectTransform();
        // With both anchors on one point, the size delta below is the card's real size rather than
        // an addition to the parent's.
        rect->SetAnchorMin({0.5f, 0.5f});
        rect->SetAnchorMax({0.5f, 0.5f});
        rect->SetSizeDelta({static_cast<float>(width), static_cast<float>(height)});
        auto* image = card->AddComponent<engine::Image>();
        if (withTexture) {
            picture_ = engine::Texture2D::Create(width, height, engine::Color32{200, 100, 50, 255});
            image->SetSprite(engine::Sprite::Create(picture_, {0, 0, static_cast<float>(width), static_cast<float>(height)}));
        }
        auto* eraser = card->AddComponent<ColorEraser>();
        eraser->image = engine::Handle<engine::Image>(image);
        card->SetActive(true);
        engine_->Step(kFrame);  // the canvas is fitted to the screen
        return eraser;
    }
    // The screen point of a point given in the card's own rectangle (origin at its centre).
    Vector2 Screen(const ColorEraser* e, Vector2 local) const {
        // The offset is added with no scale or rotation, so this holds only while the card has
        // neither. The null camera suits an overlay canvas.
        const engine::Vector3 world = e->transform()->position();
        return engine::RectTransformUtility::WorldToScreenPoint(nullptr, {world.x + local.x, world.y + local.y, world.z});
    }
    // Counts texels whose alpha is exactly 0; a half-clear texel would not count. It reads the
    // pixels, independently of eraseLength.
    static int64_t Transparent(const engine::Texture2D& tex) {
        int64_t n = 0;
        for (const auto& px : tex.pixels()) n += px.a == 0;
        return n;
    }
    void Frame() { engine_->Step(kFrame); }

    static constexpr float kFrame = 1.0f / 60.0f;
    GameObject* canvas_ = nullptr;
    std::shared_ptr<engine::Texture2D> picture_;
};

TEST_F(ColorEraserTest, TheMaskIsMadeOpaqueAndHandedToTheImagesOwnMaterial) {
    ColorEraser* e = Eraser(64, 32);
    const auto& mask = e->GetEraseTexture();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width(), 64);
    EXPECT_EQ(mask->height(), 32);
    EXPECT_EQ(e->textureLength, 64 * 32);
    EXPECT_EQ(e->eraseLength, 0);
    EXPECT_EQ(Transparent(*mask), 0);
    engine::Image* image = e->image.get();
    ASSERT_NE(image->assignedMaterial(), nullptr);
    // Compares the texture object, not its contents: the material must see later erasing in this
    // same mask.
    EXPECT_EQ(image->assignedMaterial()->GetTexture("_RendTex"), mask);
    EXPECT_EQ(engine::Graphic::defaultGraphicMaterial()->GetTexture("_RendTex"), nullptr)
        << "the shared default material is left alone";
}

// The curve is quadratic with the first argument as control point. At t = 0.5, x is 0.25 * 10 =
// 2.5 and y is 2 * 0.5 * 0.5 * 10 = 5. n segments give n + 1 points, and 0 segments still give
// both ends, as 1 does.
TEST_F(ColorEraserTest, BeizierRunsFromMidToEndBentTowardStart) {
    struct Case {
        int segments;
        std::vector<Vector2> expected;
    } cases[] = {
        {2, {{0, 0}, {2.5f, 5}, {10, 0}}},
        {4, {{0, 0}, {0.625f, 3.75f}, {2.5f, 5}, {5.625f, 3.75f}, {10, 0}}},
        {1, {{0, 0}, {10, 0}}},
        {0, {{0, 0}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        const auto points = ColorEraser::Beizier({0, 10}, {0, 0}, {10, 0}, c.segments);
        // A fatal check, because the loop below indexes both lists by the same i.
        ASSERT_EQ(points.size(), c.expected.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-5f);
            EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-5f);
        }
    }
}

// The brush is 40 x 40, so a full stamp clears 1600 texels. A corner keeps a 20 x 20 quarter, 400,
// and an edge a 20 x 40 half, 800.
TEST_F(ColorEraserTest, AStampClearsTheBrushSquareAndIsCutAtTheEdges) {
    struct Case {
        const char* where;
        Vector2 local;
        int64_t erased;
    } cases[] = {
        {"centre", {0, 0}, 1600},
        {"lower-left corner", {-50, -50}, 400},
        {"upper-right corner", {50, 50}, 400},
        {"half off the left edge", {-50, 0}, 800},
        {"outside", {-200, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A new card for each case starts the count at zero.
        ColorEraser* e = Eraser();
        // Taken as a baseline, since making the mask may already have uploaded it. A stamp adds
        // one upload even when it lands outside and erases nothing.
        const uint64_t uploads = e->GetEraseTexture()->appliedCount();
        e->Stamp(Screen(e, c.local));
        EXPECT_EQ(e->eraseLength, c.erased);
        EXPECT_EQ(Transparent(*e->GetEraseTexture()), c.erased);
        EXPECT_EQ(e->GetEraseTexture()->appliedCount(), uploads + 1);
        e->Stamp(Screen(e, c.local));
        EXPECT_EQ(e->eraseLength, c.erased) << "a pixel counts once";
        engine::Destroy(e->gameObject());
        Frame();
    }
    ColorEraser* e = Eraser();
    e->Stamp(Screen(e, {0, 0}));
    const auto& mask = *e->GetEraseTexture();
    // The square is half-open: 50 - 20 = 30 is the first cleared column and 50 + 20 = 70 the first
    // one left.
    EXPECT_EQ(mask.GetPixel(50, 50).a, 0);
    EXPECT_EQ(mask.GetPixel(29, 50).a, 255);
    EXPECT_EQ(mask.GetPixel(30, 50).a, 0);
    EXPECT_EQ(mask.GetPixel(69, 69).a, 0);
    EXPECT_EQ(mask.GetPixel(70, 50).a, 255);
}

TEST_F(ColorEraserTest, AHeldPressStampsOnceWhereItIsAndAFastMoveIsSmoothedIntoSevenStamps) {
    ColorEraser* e = Eraser(400, 200);
    // On this 400 x 200 card, local (-100, 0) is texel (100, 100), which leaves room for the whole
    // stroke.
    const Vector2 start = Screen(e, {-100, 0});
    engine::InputInjector::MoveMouse(start);
    engine::InputInjector::PressMouse(0);
    Frame();  // down: the point is noted, nothing erased
    EXPECT_EQ(e->eraseLength, 0);
    const uint64_t uploads = e->GetEraseTexture()->appliedCount();
    Frame();  // held, not moved: one square centred on the press
    EXPECT_EQ(e->eraseLength, 1600);
    EXPECT_EQ(e->GetEraseTexture()->appliedCount(), uploads + 1);
    EXPECT_EQ(e->GetEraseTexture()->GetPixel(100 - 20, 100 - 20).a, 0);
    EXPECT_EQ(e->GetEraseTexture()->GetPixel(100 + 20, 100).a, 255);
    engine::InputInjector::MoveMouse({start.x + 100, start.y});
    Frame();  // 100 pixels with a 40-pixel brush: 6 segments, 7 stamps
    EXPECT_EQ(e->GetEraseTexture()->appliedCount(), uploads + 1 + 7) << "the held frame's stamp, then seven";
    // A band from 20 left of the start to 20 right of the end, 40 high (screen-to-local
    // rounding may move a stamp's edge by one pixel).
    const auto& mask = *e->GetEraseTexture();
    EXPECT_EQ(e->eraseLength, Transparent(mask));
    // The stroke is 100 long plus 20 at each end, so 140 x 40; the upper bound allows one extra
    // texel on each side.
    EXPECT_GE(e->eraseLength, 140 * 40);
    EXPECT_LE(e->eraseLength, 142 * 42);
    // Columns 81 to 218 lie one texel inside the ideal band of 80 to 219, so rounding cannot fail
    // them. Columns 78 and 221 below lie beyond its reach.
    for (int x = 81; x < 219; ++x)
        for (int y = 81; y < 119; ++y) ASSERT_EQ(mask.GetPixel(x, y).a, 0) << x << "," << y;
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(mask.GetPixel(78, y).a, 255);
        EXPECT_EQ(mask.GetPixel(221, y).a, 255);
    }
    engine::InputInjector::ReleaseMouse(0);
    Frame();
    EXPECT_FALSE(e->twoPoints);
}

TEST_F(ColorEraserTest, EightyPercentExactlyFinishesOnceAndClearsTheCover) {
    ColorEraser* e = Eraser(10, 10);
    int finished = 0;
    e->SetFinishEvent([&] { ++finished; });
    // Draw takes x, y, width and height in texels: 7 x 10 = 70, then 1 x 9 brings 79, just under
    // the threshold.
    e->Draw({0, 0, 7, 10});
    e->Draw({7, 0, 1, 9});
    EXPECT_EQ(e->eraseLength, 79);
    EXPECT_FALSE(e->isFinish);
    e->Draw({7, 9, 1, 1});  // 80 of 100: 0.8f, as finishPercent is
    EXPECT_TRUE(e->isFinish);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Transparent(*e->GetEraseTexture()), 100) << "the whole cover goes";
    EXPECT_EQ(e->eraseLength, 80) << "clearing does not count";
    e->Draw({0, 0, 10, 10});
    EXPECT_EQ(finished, 1);
}

TEST_F(ColorEraserTest, StrokesEraseNothingWhileNotInteractable) {
    ColorEraser* e = Eraser();
    e->SetInteractable(false);
    EXPECT_FALSE(e->GetInteractable());
    const Vector2 p = Screen(e, {0, 0});
    engine::InputInjector::MoveMouse(p);
    engine::InputInjector::PressMouse(0);
    Frame();
    Frame();
    engine::InputInjector::MoveMouse({p.x + 30, p.y});
    Frame();
    EXPECT_EQ(e->eraseLength, 0);
    // The button is still down and the pointer now rests 30 to the right. One uncut 1600-texel
    // square follows; a stroke from the press point would have cleared more.
    e->SetInteractable(true);
    Frame();
    EXPECT_EQ(e->eraseLength, 1600);
}

TEST_F(ColorEraserTest, AReplacementMaskIsCountedAndOneAlreadyEightyPercentClearFinishesAtOnce) {
    ColorEraser* e = Eraser(10, 10);
    int finished = 0;
    e->SetFinishEvent([&] { ++finished; });
    auto half = engine::Texture2D::Create(10, 10, engine::Color32{1, 2, 3, 255});
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 10; ++y) half->SetPixel(x, y, {1, 2, 3, 0});
    e->SetEraseTexture(half);
    EXPECT_EQ(e->eraseLength, 50);
    EXPECT_FALSE(e->isFinish);
    EXPECT_EQ(e->image.get()->assignedMaterial()->GetTexture("_RendTex"), half);
    auto mostly = engine::Texture2D::Create(10, 10, engine::Color32{1, 2, 3, 0});
    // Maps 0 to 19 onto the two bottom rows, leaving 20 opaque texels and 80 clear.
    for (int x = 0; x < 20; ++x) mostly->SetPixel(x % 10, x / 10, {1, 2, 3, 255});
    e->SetEraseTexture(mostly);
    EXPECT_EQ(e->eraseLength, 80);
    EXPECT_TRUE(e->isFinish);
    EXPECT_EQ(finished, 1);
    // Finishing clears the texture that was passed in, so the caller's own object changes.
    EXPECT_EQ(Transparent(*mostly), 100);
    EXPECT_EQ(mostly->GetPixel(0, 0), (engine::Color32{1, 2, 3, 0})) << "erasing keeps the colour";
}

TEST_F(ColorEraserTest, AnImageWithoutATextureGetsNoMaskAndStrokesDoNothing) {
    // Capture starts before the card is built because the message is logged during that set-up.
    engine::LogCapture log;
    ColorEraser* e = Eraser(100, 100, false);
    EXPECT_EQ(e->GetEraseTexture(), nullptr);
    EXPECT_TRUE(log.Contains("ColorEraser on 'Card': the image has no texture to cover"));
    e->Stamp(Screen(e, {0, 0}));
    e->Draw({0, 0, 10, 10});
    EXPECT_EQ(e->eraseLength, 0);
    EXPECT_FALSE(e->isFinish);
    ColorEraser* empty = Eraser(0, 0);
    EXPECT_EQ(empty->GetEraseTexture(), nullptr);
    // All 16 texels are already clear, so the share is 1.0 and the eraser finishes without a
    // stroke.
    empty->SetEraseTexture(engine::Texture2D::Create(4, 4, engine::Color32{0, 0, 0, 0}));
    EXPECT_EQ(empty->textureLength, 16) << "without a first mask the replacement's size counts";
    EXPECT_TRUE(empty->isFinish);
}

}  // namespace
