/*
 * Renders the UI into a picture in memory and checks its pixels against colours worked out by
 * hand, a small reference painter or the font rasterizer. A test sets the resolution, builds its
 * objects, steps a frame and only then renders, so the picture shows the state after that frame.
 * Screen rectangles count y upwards while pictures are read with row 0 at the top, which is why
 * rows are flipped between set-up and checks. Text tests that compare separate scenes start a new
 * engine in between, so that nothing of the first remains in the second.
 */
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/testing/UITestSupport.h"
#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/core/Gui.h"
#include "engine/render/testing/PngPixels.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RtlText.h"
#include "engine/ui/Text.h"
#include "engine/ui/snapshot/UISnapshot.h"

namespace uitest {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

// The expected picture, painted rectangle by rectangle in screen pixels (y up). Fill
// colours are vertex colours, kept in bytes; `groupAlpha` is applied on top.
class Reference {
  public:
    // The picture starts opaque black, and px_ keeps row 0 at the bottom, in the same direction as
    // the rectangles passed to Fill.
    Reference(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w * h), Color{0, 0, 0, 1}) {}
    void Fill(int x0, int y0, int x1, int y1, Color vertex, float groupAlpha = 1) {
        // The colour passes through bytes first, as 0.5 is no whole number of 255ths and would
        // differ slightly if kept as a float. The group alpha is multiplied in afterwards and is
        // not rounded by itself.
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
        // The columns leave out the first and last row, which are already painted, so that a
        // corner is blended once even with a translucent colour.
        for (int y = y0 + 1; y < y1; ++y) {
            Blend(x0, y, c);
            Blend(x1, y, c);
        }
    }
    Color32 At(int x, int yFromTop) const {
        // Row 0 from the top of a 30-row picture is stored row 29. Rounding to bytes happens here,
        // after all the blending, so that overlapping layers do not add up rounding errors.
        const Color& c = px_[static_cast<size_t>((h_ - 1 - yFromTop) * w_ + x)];
        return Color32::FromColor(c);
    }

  private:
    void Blend(int x, int y, Color c) {
        Color& d = px_[static_cast<size_t>(y * w_ + x)];
        // The colour terms leave out the alpha of the pixel beneath, which holds because the
        // picture starts opaque and stays so: 0.5 + 1 * 0.5 = 1.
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
    // On the screen this spans x 15 to 35 and y 5 to 25; the mask, at x 20 to 30 and y 0 to 10,
    // leaves x 20 to 30 and y 5 to 10.
    MakeImage("Green", clip->transform(), {-5, 5, 20, 20}, {0, 1, 0, 1});
    engine::GameObject* faded = MakeRect("Faded", canvas->transform(), {0, 20, 4, 4});
    faded->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    MakeImage("White", faded->transform(), {0, 0, 4, 4});
    auto* label = MakeRect("Label", canvas->transform(), {30, 20, 8, 6})->AddComponent<engine::Text>();
    label->SetColor({1, 1, 0, 1});
    MakeImage("Hidden", canvas->transform(), {0, 0, 40, 30})->gameObject()->SetActive(false);
    Step();

    Reference ref(40, 30);
    ref.Fill(2, 2, 12, 10, {1, 0, 0, 1});
    ref.Fill(8, 6, 18, 16, {0, 0, 1, 0.5f});
    ref.Fill(20, 5, 30, 10, {0, 1, 0, 1});  // clipped to the mask
    ref.Fill(0, 20, 4, 24, {1, 1, 1, 1}, 0.5f);
    ref.Outline(30, 20, 37, 25, {1, 1, 0, 1});
    // The safe area starts at 1 and is 38 by 28, so its last column and row are 38 and 28. It is
    // painted last because its left edge crosses the faded square in column 1.
    ref.Outline(1, 1, 38, 28, {1, 0, 1, 1});

    engine::UISnapshotOptions withOutlines;
    withOutlines.outlineTexts = true;  // the empty label shows as its rectangle
    const engine::UISnapshotImage img = engine::RenderUISnapshot(withOutlines);
    ASSERT_EQ(img.width, 40);
    ASSERT_EQ(img.height, 30);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const Color32 a = img.At(x, y), e = ref.At(x, y);
            // Only the first five differences are printed, while the count goes on, so a broad
            // failure does not flood the log.
            if (!(a == e) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(a.r) << "," << int(a.g) << ","
                              << int(a.b) << "," << int(a.a) << " instead of " << int(e.r) << "," << int(e.g)
                              << "," << int(e.b) << "," << int(e.a);
        }
    EXPECT_EQ(wrong, 0);

    // the PNG file holds the same pixels
    base::testing::TempDir dir;
    const auto file = dir.path() / "ui.png";
    ASSERT_TRUE(engine::SaveUISnapshot(file, withOutlines));
    auto bytes = base::ReadFile(file);
    ASSERT_TRUE(bytes);
    const engine::testing::PngPixels decoded = engine::testing::ReadPngPixels(*bytes);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.width, 40);
    EXPECT_EQ(decoded.height, 30);
    // The sizes have to match before memcmp reads that many bytes from both sides. The comparison
    // also needs Color32 to be four bytes in r, g, b, a order, and the rows to be stored from the
    // top as in a PNG.
    ASSERT_EQ(decoded.rgba.size(), img.pixels.size() * 4);
    EXPECT_EQ(0, std::memcmp(decoded.rgba.data(), img.pixels.data(), img.pixels.size() * 4));
}

// Draws one label in the GUI pass.
class GuiLabelDrawer : public engine::Behaviour {
    STOREY_COMPONENT(GuiLabelDrawer)

protected:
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
    // One point inside the box and one just beyond its left, right, top and bottom edge, so both a
    // filled box and one that is a pixel too large are caught.
    for (auto [x, y] : {std::pair{6, 5}, {1, 3}, {12, 7}, {2, 2}, {2, 8}})
        EXPECT_TRUE(img.At(x, y) == black) << x << "," << y;
}

TEST_F(Snapshots, TheUIIsDrawnOverThePictureBeneathStretchedToTheSnapshot) {
    engine::Screen::SetResolution(20, 20);
    engine::Canvas* canvas = MakeCanvas();
    MakeImage("Glass", canvas->transform(), {0, 0, 10, 10}, {1, 1, 1, 0.5f});  // the lower-left quarter
    Step();
    // A 10 x 10 scene picture (row 0 at the bottom): red on the left, blue on the right.
    auto scene = engine::RenderTexture::Create(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) scene->SetPixel(x, y, x < 5 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
    engine::UISnapshotOptions o;
    o.outlineSafeArea = false;
    o.beneath = scene;
    const engine::UISnapshotImage img = engine::RenderUISnapshot(o);
    EXPECT_EQ(img.At(0, 0), (Color32{255, 0, 0, 255})) << "upper left: the scene";
    EXPECT_EQ(img.At(19, 19), (Color32{0, 0, 255, 255}));
    // Row 17 from the top is row 2 from the bottom, inside the glass. Half white over red gives
    // (1, 0.5, 0.5).
    EXPECT_EQ(img.At(2, 17), Color32::FromColor({1, 0.5f, 0.5f, 1})) << "lower left: the glass over red";
}

TEST_F(Snapshots, SharedTriangleEdgesAreFilledOnceAndOutputScales) {
    engine::Screen::SetResolution(20, 20);
    engine::Canvas* canvas = MakeCanvas();
    // a half-transparent quad: a diagonal painted twice would show darker
    MakeImage("Glass", canvas->transform(), {0, 0, 20, 20}, {1, 1, 1, 0.5f});
    Step();
    engine::UISnapshotOptions o;
    o.outlineSafeArea = false;
    engine::UISnapshotImage img = engine::RenderUISnapshot(o);
    const Color32 expected = Color32::FromColor({0.5f, 0.5f, 0.5f, 1});
    // The quad may be split along either diagonal, so both are walked. White at half alpha over
    // black gives 0.5 when painted once and 0.75 when painted twice.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(img.At(i, i), expected) << i;
        EXPECT_EQ(img.At(i, 19 - i), expected) << i;
    }
    o.width = 10;
    o.height = 5;
    img = engine::RenderUISnapshot(o);
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.At(9, 4), expected);
    EXPECT_FALSE(engine::EncodePng(engine::UISnapshotImage{}));
}

// ---- texts drawn as text ----

class TextSnapshots : public UITest {
  protected:
    engine::Text* MakeText(engine::Canvas* canvas, const std::string& text, engine::Rect r, int size,
                           engine::TextAnchor alignment = engine::TextAnchor::UpperLeft,
                           Color color = Color::White()) {
        auto* label = MakeRect("Label", canvas->transform(), r)->AddComponent<engine::Text>();
        label->SetText(text);
        label->SetFontSize(size);
        label->SetAlignment(alignment);
        label->SetColor(color);
        return label;
    }
    // A new engine (one lives at a time).
    void StartEngine() {
        // The old engine has to be gone before the new one is constructed; assigning make_unique
        // alone would build the second while the first still lives. Pointers to objects of the old
        // engine must not be used after this call.
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        engine::Time::SetFixedDeltaTime(1000.0f);
    }
};

engine::UISnapshotImage Plain() {
    engine::UISnapshotOptions options;
    options.outlineSafeArea = false;
    return engine::RenderUISnapshot(options);
}

// The box around every pixel that is not the black background: {x0, y0, x1, y1}, rows from the top.
std::array<int, 4> Ink(const engine::UISnapshotImage& img) {
    // The box starts inside out, so a picture without ink keeps -1 in the last two fields, which a
    // caller can test for. With ink the bounds are inclusive: the width is x1 - x0 + 1.
    std::array<int, 4> box{img.width, img.height, -1, -1};
    const Color32 black{0, 0, 0, 255};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (!(img.At(x, y) == black)) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                                                 std::max(box[3], y)};
    return box;
}

TEST_F(TextSnapshots, AWordInTheUIIsTheSameWordRenderedAlone) {
    engine::Screen::SetResolution(240, 60);
    MakeText(MakeCanvas(), "Storey Tower", {10, 10, 220, 40}, 24);
    Step();
    const engine::UISnapshotImage img = Plain();

    auto font = engine::FontRaster::Load(engine::SnapshotFontFile());
    ASSERT_TRUE(font) << font.error();
    // White text on black makes the red channel equal to the glyph coverage, so the line
    // rasterized alone can be compared with the picture byte for byte.
    const engine::FontRaster::Line alone = (*font)->RasterizeLine(U"Storey Tower", 24);
    // Find the offset where every pixel of the word alone is the picture's pixel.
    int matches = 0, inked = 0;
    // The offsets start with the word wholly outside the picture and run to the far edges, so no
    // placement is missed. Positions outside count as 0, so a placement that loses ink over the
    // edge cannot match.
    for (int dy = -alone.coverage.height; dy < img.height; ++dy)
        for (int dx = -alone.coverage.width; dx < img.width; ++dx) {
            bool same = true;
            int ink = 0;
            for (int y = 0; y < alone.coverage.height && same; ++y)
                for (int x = 0; x < alone.coverage.width && same; ++x) {
                    const uint8_t a = alone.coverage.At(x, y);
                    const Color32 p = img.At(dx + x, dy + y);
                    const uint8_t got = (dx + x < 0 || dy + y < 0 || dx + x >= img.width || dy + y >= img.height) ? 0 : p.r;
                    same = got == a && (a == 0 || (p.g == a && p.b == a));
                    ink += a > 0;
                }
            if (same) {
                ++matches;
                inked = ink;
            }
        }
    EXPECT_EQ(matches, 1);
    EXPECT_GT(inked, 200);  // a word, not a few dots
    // Letters, not boxes: "o" and "e" have holes, a solid block would cover its box.
    const auto box = Ink(img);
    int lit = 0;
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x) lit += img.At(x, y).r > 127;
    EXPECT_LT(lit, (box[2] - box[0] + 1) * (box[3] - box[1] + 1) / 2);
}

TEST_F(TextSnapshots, TextsFollowTheirAlignmentSizeAndColour) {
    struct Case {
        const char* name;
        engine::TextAnchor alignment;
        int size;
        Color color;
    };
    const Case cases[] = {
        {"upper left", engine::TextAnchor::UpperLeft, 20, {1, 1, 1, 1}},
        {"middle center", engine::TextAnchor::MiddleCenter, 20, {1, 0, 0, 1}},
        {"lower right", engine::TextAnchor::LowerRight, 40, {0, 1, 0, 1}},
    };
    const engine::Rect r{20, 20, 200, 80};  // rows 20..100 from the top of a 120-row screen
    // Set by the size 20 cases and used as the divisor in the size 40 case, which therefore has to
    // come after them.
    int height20 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartEngine();
        engine::Screen::SetResolution(240, 120);
        MakeText(MakeCanvas(), "Hall", r, c.size, c.alignment, c.color);
        Step();
        const engine::UISnapshotImage img = Plain();
        const auto box = Ink(img);
        ASSERT_GE(box[2], 0);
        // Relies on the anchors being numbered row by row, three to a row: a value of 8 gives
        // column 2 and row 2.
        const int column = static_cast<int>(c.alignment) % 3, row = static_cast<int>(c.alignment) / 3;
        // The bounds are inclusive, so one is added to reach the outer edge: columns 100 to 139
        // give (239 + 1) / 2 = 120, the middle of a rectangle from 20 to 220.
        const float centreX = (static_cast<float>(box[0] + box[2]) + 1) * 0.5f;
        if (column == 0) {
            EXPECT_NEAR(box[0], 20, 4);
        }
        if (column == 1) {
            EXPECT_NEAR(centreX, 120, 3);
        }
        if (column == 2) {
            EXPECT_NEAR(box[2] + 1, 220, 4);
        }
        if (row == 0) {
            EXPECT_NEAR(box[1], 20, c.size * 0.5);        // from the top of the rectangle
        }
        if (row == 2) {
            EXPECT_NEAR(box[3] + 1, 100, c.size * 0.5);   // down to its bottom
        }
        if (c.size == 20) height20 = box[3] - box[1] + 1;
        if (c.size == 40) {
            EXPECT_NEAR(static_cast<double>(box[3] - box[1] + 1) / height20, 2.0, 0.2);
        }
        // Every fully covered pixel is the text's colour.
        int full = 0;
        for (int y = box[1]; y <= box[3]; ++y)
            for (int x = box[0]; x <= box[2]; ++x) {
                const Color32 p = img.At(x, y);
                const Color32 want = Color32::FromColor(c.color);
                // The colours in the table have at least one channel at full value, so 255 appears
                // only where a glyph covers the pixel fully; blended edge pixels stay darker and
                // are passed over.
                if (std::max({p.r, p.g, p.b}) == 255) {
                    ++full;
                    EXPECT_TRUE(p == want) << x << "," << y;
                }
            }
        EXPECT_GT(full, 20);
    }
}

TEST_F(TextSnapshots, ARightToLeftLabelDrawsItsDisplayOrder) {
    engine::Screen::SetResolution(200, 50);
    auto* rtl = MakeRect("Rtl", MakeCanvas()->transform(), {10, 10, 180, 30})->AddComponent<engine::RtlText>();
    rtl->SetFontSize(20);
    rtl->SetText("\u05e9\u05dc\u05d5\u05dd");  // Hebrew, as written
    Step();
    const engine::UISnapshotImage drawn = Plain();
    // Without this, two blank pictures would compare equal and the test would pass with nothing
    // drawn.
    ASSERT_GE(Ink(drawn)[2], 0);

    StartEngine();
    engine::Screen::SetResolution(200, 50);
    // MakeText sets the alignment and the white colour itself while the other label keeps its
    // defaults, so equal pictures also rest on those defaults being upper left and white.
    MakeText(MakeCanvas(), "\u05dd\u05d5\u05dc\u05e9", {10, 10, 180, 30}, 20);  // the same letters reversed
    Step();
    const engine::UISnapshotImage reversed = Plain();
    EXPECT_EQ(drawn.pixels.size(), reversed.pixels.size());
    EXPECT_TRUE(drawn.pixels == reversed.pixels);
}

TEST_F(TextSnapshots, AFontThatCannotBeReadFailsTheFileNotTheRun) {
    engine::Screen::SetResolution(20, 20);
    MakeText(MakeCanvas(), "x", {0, 0, 20, 20}, 10);
    Step();
    engine::UISnapshotOptions options;
    options.fontFile = "/nonexistent/storey-font.ttf";
    EXPECT_EQ(engine::RenderUISnapshot(options).width, 20);  // boxes instead of glyphs
    base::testing::TempDir dir;
    auto saved = engine::SaveUISnapshot(dir.path() / "x.png", options);
    // The message must name both the unreadable file and a font package, and no file may be left
    // behind, since a caller could take it for a finished picture.
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("/nonexistent/storey-font.ttf"), std::string::npos) << saved.error();
    EXPECT_NE(saved.error().find("fonts-dejavu-core"), std::string::npos) << saved.error();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

}  // namespace
}  // namespace uitest
