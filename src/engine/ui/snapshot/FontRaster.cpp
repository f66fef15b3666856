/*
 * Turns characters into 8-bit coverage bitmaps with stb_truetype, whose implementation is compiled
 * in here as static functions. Load() is the way in: it reads the font file into memory and sets
 * the parser up over those bytes, which must stay put for as long as the object lives. Metrics,
 * advances and glyph bitmaps share one em-to-pixel scale, so they fit together, and
 * RasterizeLine() combines them into a single bitmap. Glyphs are cached as they are first asked
 * for, so drawing changes the object.
 */
#include "engine/ui/snapshot/FontRaster.h"

#include <algorithm>
#include <cmath>

#include "base/Files.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#ifndef STOREY_SNAPSHOT_FONT
#define STOREY_SNAPSHOT_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace engine {

std::filesystem::path SnapshotFontFile() { return STOREY_SNAPSHOT_FONT; }

struct FontRaster::Impl {
    std::string bytes;  // the font file; stb_truetype reads it in place
    stbtt_fontinfo info{};
};

FontRaster::FontRaster(Key) : impl_(std::make_unique<Impl>()) {}
// Defined here because Impl is a complete type only from this point on, and unique_ptr needs that
// to delete it.
FontRaster::~FontRaster() = default;

base::Result<std::unique_ptr<FontRaster>> FontRaster::Load(const std::filesystem::path& file) {
    auto bytes = base::ReadFile(file);
    if (!bytes)
        return base::Fail("the font " + file.string() + " cannot be read (" + bytes.error() +
                          "); it comes with the fonts-dejavu-core package (scripts/setup)");
    auto font = std::make_unique<FontRaster>(Key{});
    // The bytes reach their final place before a pointer into them is taken: `info` keeps that
    // pointer, and moving the string later could leave it dangling.
    font->impl_->bytes = std::move(bytes).value();
    const auto* data = reinterpret_cast<const unsigned char*>(font->impl_->bytes.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, data, offset))
        return base::Fail("the font " + file.string() + " is not a TrueType font");
    return font;
}

std::pair<float, float> FontRaster::VerticalMetrics(float pixelSize) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    // Scales by the em square: with 2048 units per em and 32 pixels the factor is 1/64, so an
    // ascent of 1900 units becomes about 29.7 pixels.
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
    return {static_cast<float>(ascent) * scale, static_cast<float>(descent) * scale};
}

float FontRaster::Advance(char32_t codePoint, char32_t next, float pixelSize) const {
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(codePoint), &advance, &bearing);
    const int kern = next ? stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(codePoint),
                                                          static_cast<int>(next))
                          : 0;
    return static_cast<float>(advance + kern) * scale;
}

const FontRaster::Glyph& FontRaster::GlyphAt(char32_t codePoint, float pixelSize) {
    // Sizes that round to the same 1/64 pixel share one entry, drawn at the size asked for first:
    // 16 and 16.005 both give 1024.
    const auto key = std::make_pair(codePoint, static_cast<int>(std::lround(pixelSize * 64)));
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    Glyph glyph;
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&impl_->info, static_cast<int>(codePoint), scale, scale, &x0, &y0, &x1, &y1);
    glyph.left = x0;
    glyph.top = y0;
    glyph.coverage.width = std::max(x1 - x0, 0);
    glyph.coverage.height = std::max(y1 - y0, 0);
    // A blank has an empty box; it is cached too, with no bitmap to fill.
    glyph.coverage.alpha.assign(static_cast<size_t>(glyph.coverage.width * glyph.coverage.height), 0);
    if (!glyph.coverage.alpha.empty())
        stbtt_MakeCodepointBitmap(&impl_->info, glyph.coverage.alpha.data(), glyph.coverage.width,
                                  glyph.coverage.height, glyph.coverage.width, scale, scale,
                                  static_cast<int>(codePoint));
    // The reference outlives later calls, since std::map does not move its entries when others are
    // inserted.
    return glyphs_.emplace(key, std::move(glyph)).first->second;
}

FontRaster::Line FontRaster::RasterizeLine(std::u32string_view text, float pixelSize) {
    const auto [ascent, descent] = VerticalMetrics(pixelSize);
    Line line;
    line.baseline = static_cast<int>(std::ceil(ascent));
    float pen = 0;
    for (size_t i = 0; i < text.size(); ++i) pen += Advance(text[i], i + 1 < text.size() ? text[i + 1] : 0, pixelSize);
    // Two ems of spare columns take ink that reaches past the last advance: a pen of 70.3 at size
    // 32 gives 71 + 64 = 135.
    line.coverage.width = static_cast<int>(std::ceil(pen)) + 2 * static_cast<int>(std::ceil(pixelSize));
    line.coverage.height = line.baseline + static_cast<int>(std::ceil(-descent)) + 1;
    line.coverage.alpha.assign(static_cast<size_t>(line.coverage.width * line.coverage.height), 0);
    pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = GlyphAt(text[i], pixelSize);
        // Only the drawing position is rounded; the pen keeps its fraction, so rounding errors do
        // not add up along the line.
        const int gx = static_cast<int>(std::lround(pen)) + glyph.left;
        const int gy = line.baseline + glyph.top;
        for (int y = 0; y < glyph.coverage.height; ++y)
            for (int x = 0; x < glyph.coverage.width; ++x) {
                const int px = gx + x, py = gy + y;
                // Ink left of column 0, as from a negative bearing on the first glyph, is cut off.
                if (px < 0 || py < 0 || px >= line.coverage.width || py >= line.coverage.height) continue;
                uint8_t& dst = line.coverage.alpha[static_cast<size_t>(py * line.coverage.width + px)];
                // Where neighbouring glyphs overlap, the stronger coverage wins instead of the
                // sum.
                dst = std::max(dst, glyph.coverage.At(x, y));
            }
        pen += Advance(text[i], i + 1 < text.size() ? text[i + 1] : 0, pixelSize);
    }
    return line;
}

}  // namespace engine
