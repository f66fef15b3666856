#pragma once
// FontRaster: glyphs from a TrueType font file (stb_truetype), as the UI snapshot
// draws texts. The default font is DejaVu Sans from the fonts-dejavu-core package,
// found when the build is configured (SnapshotFontFile()).
//
// Glyphs are rasterised without sub-pixel shifts at whole-pixel pen positions, so a
// word drawn by the snapshot and the same word from RasterizeLine() at the same pixel
// size are the same pixels.
//
//   auto font = engine::FontRaster::Load(engine::SnapshotFontFile());
//   if (!font) { ...font.error()... }                   // names the file and the reason
//   auto line = (*font)->RasterizeLine(U"Storey", 32);    // coverage 0..255
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace engine {

// The font file the snapshot uses unless told otherwise.
std::filesystem::path SnapshotFontFile();

// A coverage bitmap: `width` × `height` bytes, row 0 at the top.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    uint8_t At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : alpha[static_cast<size_t>(y * width + x)];
    }
};

class FontRaster {
  public:
    static base::Result<std::unique_ptr<FontRaster>> Load(const std::filesystem::path& file);
    ~FontRaster();
    FontRaster(const FontRaster&) = delete;
    FontRaster& operator=(const FontRaster&) = delete;

    // Vertical metrics at `pixelSize` (the em square in pixels): ascent above the
    // baseline, descent below it (negative), both in pixels.
    std::pair<float, float> VerticalMetrics(float pixelSize) const;
    // The horizontal advance of `codePoint` at `pixelSize`, with the kerning towards `next` (0: none).
    float Advance(char32_t codePoint, char32_t next, float pixelSize) const;

    // One glyph: its coverage and where its top-left pixel lies from the pen position
    // on the baseline (x to the right, y downwards).
    struct Glyph {
        Coverage coverage;
        int left = 0;
        int top = 0;
    };
    const Glyph& GlyphAt(char32_t codePoint, float pixelSize);

    // A line of text alone, the pen starting at x = 0 and the baseline at row `baseline`
    // (reported), as the snapshot draws it.
    struct Line {
        Coverage coverage;
        int baseline = 0;
    };
    Line RasterizeLine(std::u32string_view text, float pixelSize);

    struct Key {
        explicit Key() = default;
    };
    explicit FontRaster(Key);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::map<std::pair<char32_t, int>, Glyph> glyphs_;  // by code point and size in 1/64 pixel
};

}  // namespace engine
