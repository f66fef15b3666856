#pragma once
// A picture of the current frame's UI, for debugging headless runs
// (`storey run --snapshot FILE.png`) and for tests.
//
// Every root canvas is drawn in drawing order onto a background: each graphic's mesh
// is filled with its vertex colours (times the graphic's tint and the alpha of the
// canvas groups above it), alpha-blended, and clipped to the masks above it. Texts
// are drawn as text: glyphs rasterised from a TrueType font (DejaVu Sans by default,
// FontRaster.h) at the text's size (rich-text <size> included), in its colours, with
// its alignment in its rectangle, line by line as the text component breaks them (a
// right-to-left label draws its display order). Glyphs sit at whole-pixel positions;
// texts are drawn upright (a rotation of the text is not followed). The labels of the
// last immediate-mode GUI pass are outlined over the UI in their colour tag's colour
// (white without one). The screen's safe area is outlined last. With `beneath` the
// UI is drawn over that picture (the 3D scene) instead of the background.
// Textures are not sampled: an image shows as its colour over its shape.
// A graphic with a "UI/Outline" material (what an outline mesh effect gives it) shows its
// grown shape in the outline colour the effect passes and its own shape in its colour.
//
// Pixels are sampled at their centres (a shape covers the pixels whose centres lie
// inside it, edges shared by two triangles are filled once), so a rectangle from
// x = 10 to x = 20 covers exactly the pixel columns 10 to 19. Screen y grows upwards;
// the picture's row 0 is the top of the screen.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/snapshot/FontRaster.h"

namespace engine {

struct UISnapshotOptions {
    // 0: the screen's size. Other sizes scale the screen to fit.
    int width = 0;
    int height = 0;
    Color background{0, 0, 0, 1};
    bool outlineSafeArea = true;
    Color safeAreaColor{1, 0, 1, 1};
    // The font texts are drawn with.
    std::filesystem::path fontFile = SnapshotFontFile();
    // Debug looks: each text's rectangle outlined in its colour; texts as one solid box
    // per character (the layout's boxes) instead of glyphs.
    bool outlineTexts = false;
    bool glyphBoxes = false;
    // A picture drawn first instead of the background (what the cameras see), stretched
    // to the snapshot's size; the UI is drawn over it.
    std::shared_ptr<const RenderTexture> beneath;
};

struct UISnapshotImage {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;     // row by row, top row first
    Color32 At(int x, int y) const;  // x from the left, y from the top
};

// Draws the UI as it is now (canvases are fitted and laid out first). When the font
// cannot be loaded, texts are drawn as boxes (SaveUISnapshot fails instead).
UISnapshotImage RenderUISnapshot(const UISnapshotOptions& options = {});
// The picture as PNG bytes (8-bit RGBA).
base::Result<std::string> EncodePng(const UISnapshotImage& image);
// Renders and writes a PNG file (atomically: the old file or the new one, never half).
// Fails, naming the file and the reason, when the font cannot be loaded.
base::Status SaveUISnapshot(const std::filesystem::path& path, const UISnapshotOptions& options = {});

}  // namespace engine
