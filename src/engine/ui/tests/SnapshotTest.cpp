/*
 * Builds small UI scenes, renders them with RenderUISnapshot and compares the pixels with values
 * worked out independently. The first test paints the same scene into a software reference
 * picture, checks the two pixel by pixel, then writes a PNG and decodes it with stb_image to
 * compare the bytes. The other two probe single pixels: a GUI label's outline, and a
 * half-transparent quad at full and reduced size. Scene coordinates count y upwards, while the
 * image accessors count rows from the top.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "base/Files.h"
#include "engine/core/Gui.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Text.h"
#include "engine/ui/snapshot/UISnapshot.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace uitest {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

// The expected picture, painted rectangle by rectangle in screen pixels (y up). Fill
// colours are vertex colours, kept in bytes; `groupAlpha` is applied on top.
class Reference {
  public:
    // The picture starts as opaque black, the background the snapshot is expected to have where
    // nothing is drawn.
    Reference(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Color{0, 0, 0, 1}) {}
    void Fill(int x0, int y0, int x1, int y1, Color vertex, float groupAlpha = 1) {
        // The trip through Color32 rounds the vertex colour to bytes before blending, so an alpha
        // of 0.5 becomes the nearest byte step. The group alpha multiplies afterwards and is not
        // rounded. Swapping the two could move a result by one step and break the exact
        // comparison.
        Color c = Color32::FromColor(vertex).ToColor();
        c.a *= groupAlpha;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Blend(x, y, c);
    }
    void Outline(int x0, int y0, int x1, int y1, Color c) {  // inclusive pixel bounds
        for (int x = x0; x <= x1; ++x) {
            Blend(x, y0, c);
            Blend(x, y1, c);
        }
        // The rows start one above y0 and stop before y1 because the corners were already painted
        // by the horizontal edges. A translucent colour would otherwise be blended twice there.
        for (int y = y0 + 1; y < y1; ++y) {
            Blend(x0, y, c);
            Blend(x1, y, c);
        }
    }
    // Storage runs from the bottom row up, so the row is flipped: with a height of 30, row 0 from
    // the top reads stored row 29.
    Color32 At(int x, int yFromTop) const {
        const Color& c = px_[static_cast<size_t>((h_ - 1 - yFromTop) * w_ + x)];
        return Color32::FromColor(c);
    }

  private:
    void Blend(int x, int y, Color c) {
        Color& d = px_[static_cast<size_t>(y * w_ + x)];
        // Source-over blending with straight alpha. Blue at about 0.5 over opaque red gives
        // roughly (0.5, 0, 0.5), and the alpha stays 1 because the destination is opaque.
        d = {c.r * c.a + d.r * (1 - c.a), c.g * c.a + d.g * (1 - c.a), c.b * c.a + d.b * (1 - c.a),
             c.a + d.a * (1 - c.a)};
    }
    int w_, h_;
    std::vector<Color> px_;
};

class Snapshots : public UITest {};

TEST_F(Snapshots, AKnownLayoutPixelForPixel) {
    engine::Screen::SetResolution(40, 30);
    engine::Screen::SetSafeArea({1, 1, 38, 28});
    engine::Canvas* canvas = MakeCanvas();
    MakeImage("Red", canvas->transform(), {2, 2, 10, 8}, {1, 0, 0, 1});
    MakeImage("Blue", canvas->transform(), {8, 6, 10, 10}, {0, 0, 1, 0.5f});
    engine::GameObject* clip = MakeRect("Clip", canvas->transform(), {20, 0, 10, 10});
    clip->AddComponent<engine::RectMask2D>();
    // In screen pixels the child spans columns 15 to 34 and rows 5 to 24. The mask covers columns
    // 20 to 29 and rows 0 to 9, which leaves columns 20 to 29 and rows 5 to 9.
    MakeImage("Green", clip->transform(), {-5, 5, 20, 20}, {0, 1, 0, 1});
    engine::GameObject* faded = MakeRect("Faded", canvas->transform(), {0, 20, 4, 4});
    faded->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    MakeImage("White", faded->transform(), {0, 0, 4, 4});
    auto* label = MakeRect("Label", canvas->transform(), {30, 20, 8, 6})->AddComponent<engine::Text>();
    label->SetColor({1, 1, 0, 1});
    // This image would cover the whole screen in white, so drawing an inactive object by mistake
    // would make nearly every pixel differ.
    MakeImage("Hidden", canvas->transform(), {0, 0, 40, 30})->gameObject()->SetActive(false);
    Step();

    Reference ref(40, 30);
    // Upper bounds are exclusive: x 2 plus width 10 gives 12, y 2 plus height 8 gives 10.
    ref.Fill(2, 2, 12, 10, {1, 0, 0, 1});
    ref.Fill(8, 6, 18, 16, {0, 0, 1, 0.5f});
    ref.Fill(20, 5, 30, 10, {0, 1, 0, 1});  // clipped to the mask
    ref.Fill(0, 20, 4, 24, {1, 1, 1, 1}, 0.5f);
    // Text is expected as a one-pixel frame of its rectangle. Bounds are inclusive here, so x 30
    // with width 8 ends at column 37.
    ref.Outline(30, 20, 37, 25, {1, 1, 0, 1});
    // The safe-area frame comes last because it lies on top: at column 1 it crosses the faded
    // white square, and magenta must win there.
    ref.Outline(1, 1, 38, 28, {1, 0, 1, 1});

    const engine::UISnapshotImage img = engine::RenderUISnapshot();
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 30);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Color32 a = img.At(x, y), e = ref.At(x, y);
            // The counter rises only on a mismatch, because && skips its right side otherwise. The
            // first five are described and the rest are just counted, which keeps a badly wrong
            // picture from flooding the log.
            if (!(a == e) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(a.r) << "," << int(a.g) << ","
                              << int(a.b) << "," << int(a.a) << " instead of " << int(e.r) << "," << int(e.g)
                              << "," << int(e.b) << "," << int(e.a);
        }
    EXPECT_EQ(wrong, 0);

    // the PNG file holds the same pixels
    const auto dir =
        std::filesystem::temp_directory_path() / ("storey_snapshot_" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    std::filesystem::create_directories(dir);
    const auto file = dir / "ui.png";
    ASSERT_TRUE(engine::SaveUISnapshot(file));
    auto bytes = base::ReadFile(file);
    ASSERT_TRUE(bytes);
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA output whatever the file holds; n receives the file's own channel
    // count.
    unsigned char* decoded = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes->data()),
                                                   static_cast<int>(bytes->size()), &w, &h, &n, 4);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // The comparison covers 40 * 30 * 4 = 4800 bytes. It also pins the memory layout of the
    // snapshot: RGBA bytes with the top row first, as stb_image delivers them.
    EXPECT_EQ(0, std::memcmp(decoded, img.pixels.data(), img.pixels.size() * 4));
    stbi_image_free(decoded);
    std::filesystem::remove_all(dir);
}

// Draws one label in the GUI pass.
class GuiLabelDrawer : public engine::Behaviour {
    STOREY_COMPONENT(GuiLabelDrawer)

protected:
    // The colour comes from the rich-text tag, so the test sees whether the outline follows the
    // markup.
    void OnGUI() override { engine::GUI::Label({2, 3, 10, 5}, "<color=#00ff00>label</color>"); }
};

TEST_F(Snapshots, GuiLabelsAreOutlinedInTheirColourFromTheTop) {
    engine::Screen::SetResolution(40, 30);
    engine::GameObject::Create("Gui")->AddComponent<GuiLabelDrawer>();
    Step();
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    const engine::UISnapshotImage img = engine::RenderUISnapshot(options);
    const Color32 green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // GUI space counts rows from the top: the box spans columns 2-11 and rows 3-7.
    for (auto [x, y] : {std::pair{2, 3}, {11, 3}, {2, 7}, {11, 7}, {6, 3}, {2, 5}})
        EXPECT_TRUE(img.At(x, y) == green) << x << "," << y;
    // The first point is inside the box and shows that only the outline is drawn; the others lie
    // one pixel outside the left, right, top and bottom edges.
    for (auto [x, y] : {std::pair{6, 5}, {1, 3}, {12, 7}, {2, 2}, {2, 8}})
        EXPECT_TRUE(img.At(x, y) == black) << x << "," << y;
}

TEST_F(Snapshots, SharedTriangleEdgesAreFilledOnceAndOutputScales) {
    engine::Screen::SetResolution(20, 20);
    engine::Canvas* canvas = MakeCanvas();
    // a half-transparent quad: a diagonal painted twice would show darker
    MakeImage("Glass", canvas->transform(), {0, 0, 20, 20}, {1, 1, 1, 0.5f});
    Step();
    engine::UISnapshotOptions o;
    // The safe-area frame is turned off because it could land on the pixels checked below.
    o.outlineSafeArea = false;
    engine::UISnapshotImage img = engine::RenderUISnapshot(o);
    // White at half alpha over black gives half grey; blending it a second time would give about
    // 0.75.
    const Color32 expected = Color32::FromColor({0.5f, 0.5f, 0.5f, 1});
    // Both diagonals are checked, so the test does not depend on which way the quad is split into
    // triangles.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(img.At(i, i), expected) << i;
        EXPECT_EQ(img.At(i, 19 - i), expected) << i;
    }
    // The 20 x 20 screen is squeezed by different factors, 0.5 across and 0.25 down. The quad
    // still covers the whole output, so its last pixel (9, 4) keeps the same grey.
    o.width = 10;
    o.height = 5;
    img = engine::RenderUISnapshot(o);
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.At(9, 4), expected);
    // An image without pixels has to be reported as a failure and not encoded as an empty PNG.
    EXPECT_FALSE(engine::EncodePng(engine::UISnapshotImage{}));
}

}  // namespace
}  // namespace uitest
