/*
 * Draws the current UI into an image on the CPU and encodes it as PNG. RenderWithFont() brings the
 * canvases up to date, walks their graphics in draw order and projects each from local space
 * through the world to picture pixels, where Raster blends triangles, glyphs and outlines over
 * what is there. Later drawing therefore covers earlier drawing: background, underlay, UI, GUI
 * labels, safe area. Everything up to Raster::ToImage() has row 0 at the bottom; the finished
 * image has it at the top, as PNG wants it.
 */
#include "engine/ui/snapshot/UISnapshot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "base/Files.h"
#include "base/Utf8.h"
#include "engine/core/Engine.h"
#include "engine/core/Gui.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

Color32 UISnapshotImage::At(int x, int y) const {
    // Outside the image the answer is transparent black, so callers may probe past the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

namespace {

// Colour with alpha kept apart from the channels, in floats so that many blends do not each round
// to 8 bits.
struct Vec4f {
    float r, g, b, a;
};

// A float canvas with the origin at the bottom-left pixel (screen convention).
class Raster {
  public:
    Raster(int w, int h, Color bg)
        : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h), {bg.r, bg.g, bg.b, bg.a}) {}

    // Source-over blending of one pixel; positions outside the raster are dropped here, so callers
    // need not check them. Alpha adds up as coverage: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    void Blend(int x, int y, const Vec4f& c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || c.a <= 0) return;
        Vec4f& d = px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
        // An alpha above 1 would make 1 - a negative and subtract the pixel beneath.
        const float a = std::min(c.a, 1.0f);
        d.r = c.r * a + d.r * (1 - a);
        d.g = c.g * a + d.g * (1 - a);
        d.b = c.b * a + d.b * (1 - a);
        d.a = a + d.a * (1 - a);
    }

    // Fills a triangle (screen pixels) with colours interpolated from its corners,
    // sampling pixel centres inside `clip` (half-open).
    void Triangle(Vector2 p0, Vector2 p1, Vector2 p2, Vec4f c0, Vec4f c1, Vec4f c2, const Rect& clip) {
        Triangle(p0, p1, p2, clip, [&](float b0, float b1, float b2) {
            return Vec4f{c0.r * b0 + c1.r * b1 + c2.r * b2, c0.g * b0 + c1.g * b1 + c2.g * b2,
                         c0.b * b0 + c1.b * b1 + c2.b * b2, c0.a * b0 + c1.a * b1 + c2.a * b2};
        });
    }

    // The same with the colour of each pixel from `shade(b0, b1, b2)`, the pixel's
    // barycentric weights of the corners p0, p1, p2.
    template <typename Shade>
    void Triangle(Vector2 p0, Vector2 p1, Vector2 p2, const Rect& clip, Shade&& shade) {
        // Twice the signed area, positive for counter-clockwise corners. It divides the edge
        // values below, so triangles with next to no area are left out first.
        float area = Edge(p0, p1, p2);
        if (std::fabs(area) < 1e-12f) return;
        const bool swapped = area < 0;
        if (swapped) {  // make it counter-clockwise (interior on the left of each edge)
            std::swap(p1, p2);
            area = -area;
        }
        // The loop covers the overlap of the triangle's bounds, the clip and the raster, which
        // also keeps the conversions to int in range for far-off corners.
        const float minX = std::max({std::min({p0.x, p1.x, p2.x}), clip.xMin(), 0.0f});
        const float maxX = std::min({std::max({p0.x, p1.x, p2.x}), clip.xMax(), static_cast<float>(w_)});
        const float minY = std::max({std::min({p0.y, p1.y, p2.y}), clip.yMin(), 0.0f});
        const float maxY = std::min({std::max({p0.y, p1.y, p2.y}), clip.yMax(), static_cast<float>(h_)});
        const int x0 = static_cast<int>(std::floor(minX)), x1 = static_cast<int>(std::ceil(maxX));
        const int y0 = static_cast<int>(std::floor(minY)), y1 = static_cast<int>(std::ceil(maxY));
        // A pixel centre exactly on an edge shared by two triangles belongs to just one of them,
        // so the diagonal of a translucent quad is neither blended twice nor left open.
        const bool tl0 = TopLeft(p1, p2), tl1 = TopLeft(p2, p0), tl2 = TopLeft(p0, p1);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
                if (!(p.x >= clip.xMin() && p.x < clip.xMax() && p.y >= clip.yMin() && p.y < clip.yMax()))
                    continue;
                // Each value belongs to the corner opposite its edge: w0 is measured against p1-p2
                // and is 0 on that edge, growing to `area` at p0. Divided by `area`, the three add
                // up to 1.
                const float w0 = Edge(p1, p2, p), w1 = Edge(p2, p0, p), w2 = Edge(p0, p1, p);
                if (!Inside(w0, tl0) || !Inside(w1, tl1) || !Inside(w2, tl2)) continue;
                const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
                // After the swap, b1 weighs the caller's p2 and b2 the caller's p1, so they are
                // handed over in the caller's order.
                Blend(x, y, swapped ? shade(b0, b2, b1) : shade(b0, b1, b2));
            }
        }
    }

    // A one-pixel outline of the pixels whose centres lie in `r`, clipped to `clip`.
    void Outline(const Rect& r, const Vec4f& c, const Rect& clip) {
        // Finds the first and last pixel with its centre inside: 10 to 20 gives columns 10 to 19.
        // A rectangle between two centres, such as 10.6 to 11.4, gives first 11 and last 10, and
        // nothing is drawn.
        const int x0 = static_cast<int>(std::ceil(r.xMin() - 0.5f)),
                  x1 = static_cast<int>(std::ceil(r.xMax() - 0.5f)) - 1;
        const int y0 = static_cast<int>(std::ceil(r.yMin() - 0.5f)),
                  y1 = static_cast<int>(std::ceil(r.yMax() - 0.5f)) - 1;
        if (x1 < x0 || y1 < y0) return;
        auto put = [&](int x, int y) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            if (cx >= clip.xMin() && cx < clip.xMax() && cy >= clip.yMin() && cy < clip.yMax())
                Blend(x, y, c);
        };
        for (int x = x0; x <= x1; ++x) {
            put(x, y0);
            // A box one pixel high has the same top and bottom row; drawing it twice would make a
            // translucent colour stronger.
            if (y1 != y0) put(x, y1);
        }
        // The corner rows are already drawn, so the sides start one row in and stop one row short.
        for (int y = y0 + 1; y < y1; ++y) {
            put(x0, y);
            if (x1 != x0) put(x1, y);
        }
    }

    // Every pixel from `picture` (row 0 at the bottom), stretched to this raster's size.
    void Underlay(const RenderTexture& picture) {
        // An empty picture leaves the background as it is; otherwise each pixel, alpha included,
        // is replaced and not blended.
        if (picture.width() <= 0 || picture.height() <= 0) return;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                // Nearest-pixel lookup: a 100-pixel-wide picture on a raster 200 wide gives column
                // 75 for x = 150. The product is taken in 64 bits so that large sizes cannot
                // overflow it.
                const Color c = picture
                                    .GetPixel(static_cast<int>(static_cast<int64_t>(x) * picture.width() / w_),
                                              static_cast<int>(static_cast<int64_t>(y) * picture.height() / h_))
                                    .ToColor();
                px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = {c.r, c.g, c.b, c.a};
            }
    }

    UISnapshotImage ToImage() const {
        UISnapshotImage img;
        img.width = w_;
        img.height = h_;
        img.pixels.resize(px_.size());
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const Vec4f& s =
                    px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)];
                // Flips the rows: raster row 0, the bottom one, becomes image row height - 1.
                img.pixels[static_cast<size_t>(h_ - 1 - y) * static_cast<size_t>(w_) +
                           static_cast<size_t>(x)] = Color32::FromColor({s.r, s.g, s.b, s.a});
            }
        return img;
    }

  private:
    static float Edge(Vector2 a, Vector2 b, Vector2 p) {
        return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    // With the interior on the left, a top edge runs right to left and a left edge runs downwards.
    static bool TopLeft(Vector2 a, Vector2 b) { return (a.y == b.y && b.x < a.x) || b.y < a.y; }
    static bool Inside(float w, bool topLeft) { return w > 0 || (w == 0 && topLeft); }

    int w_, h_;
    std::vector<Vec4f> px_;
};

Vec4f ToVec(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// A GUI label's colour: its leading "<color=#rrggbb>" tag, else white.
Color LabelColor(std::string_view text) {
    constexpr std::string_view kTag = "<color=#";
    // The length check covers all six digits, so the reads below stay inside the text.
    if (!text.starts_with(kTag) || text.size() < kTag.size() + 6) return Color::White();
    Color c;
    float* channels[3] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        const char* first = text.data() + kTag.size() + 2 * i;
        // Both characters must be hex digits, or the whole label falls back to white: "ff8000"
        // gives 1, 0.502 and 0, while "ffg000" gives white.
        if (std::from_chars(first, first + 2, value, 16).ptr != first + 2) return Color::White();
        *channels[i] = static_cast<float>(value) / 255.0f;
    }
    return c;
}

// One glyph of a text line as the snapshot draws it: the character, its size in the
// text's own units, its colour.
struct LineChar {
    char32_t c;
    float size;
    Color color;
};

// The text's laid-out lines, each with its characters in order, blanks put back where
// the layout left gaps for them (the layout keeps no box for a blank).
std::vector<std::pair<const TextLayout::Line*, std::vector<LineChar>>> LinesOf(const TextLayout& layout) {
    std::vector<std::pair<const TextLayout::Line*, std::vector<LineChar>>> lines;
    // Runs on across the lines and is not reset: glyphs must be stored line by line, and each line
    // takes those whose box bottom matches its own.
    size_t g = 0;
    for (const TextLayout::Line& line : layout.lines) {
        std::vector<LineChar> chars;
        const float bottom = line.y - line.height;
        const TextLayout::Glyph* previous = nullptr;
        for (; g < layout.glyphs.size() && std::fabs(layout.glyphs[g].box.y - bottom) < 1e-3f; ++g) {
            const TextLayout::Glyph& glyph = layout.glyphs[g];
            if (previous) {
                const float gap = glyph.box.xMin() - previous->box.xMax();
                const float blank = FontMetrics::Advance(U' ', previous->box.height);
                // The gap is counted in blanks of the previous glyph's size: a gap of 8.3 with a
                // blank of 4 gives 2. A negative gap from tight glyphs gives no blanks.
                const int blanks = blank > 0 ? static_cast<int>(std::lround(gap / blank)) : 0;
                for (int i = 0; i < blanks; ++i) chars.push_back({U' ', previous->box.height, previous->color});
            }
            chars.push_back({glyph.codePoint, glyph.box.height, glyph.color});
            previous = &glyph;
        }
        lines.emplace_back(&line, std::move(chars));
    }
    return lines;
}

// Draws a text's glyphs. `project` maps the text's local points to picture pixels.
void DrawGlyphs(Raster& raster, FontRaster& font, const Text& text, const std::function<Vector2(Vector3)>& project,
                const Color& factor, const Rect& clip) {
    // Kept in a local because LinesOf() returns pointers into it.
    const TextLayout layout = text.Layout();
    if (layout.glyphs.empty()) return;
    const Rect r = text.rectTransform() ? text.rectTransform()->rect() : Rect{};
    const Vector2 origin = project({0, 0, 0});
    // Picture pixels per local unit, measured by projecting a vertical step of one. Text whose up
    // direction has no vertical extent in the picture gives 0 and is not drawn.
    const float pixelsPerUnit = std::fabs(project({0, 1, 0}).y - origin.y);
    if (!(pixelsPerUnit > 0)) return;
    // Both sides are projected and ordered, since a mirrored transform puts xMin on the right.
    const float left = std::min(project({r.xMin(), 0, 0}).x, project({r.xMax(), 0, 0}).x);
    const float right = std::max(project({r.xMin(), 0, 0}).x, project({r.xMax(), 0, 0}).x);
    // Reads the alignment as rows of three, left, centre, right: a value of 4 gives 1, centre.
    const int column = static_cast<int>(text.alignment()) % 3;
    // Sizes in whole 1/64 pixels: a scale a rounding step away from 1 must not move a
    // glyph by a pixel against the same text drawn at the plain size.
    auto pixels = [pixelsPerUnit](float size) { return std::round(size * pixelsPerUnit * 64.0f) / 64.0f; };
    for (const auto& [line, chars] : LinesOf(layout)) {
        if (chars.empty()) continue;
        float width = 0, largest = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            const float px = pixels(chars[i].size);
            largest = std::max(largest, px);
            // The width comes from the font's own advances, not from the layout's boxes, and must
            // be summed just as the pen moves below or centred and right-aligned lines would
            // shift.
            width += font.Advance(chars[i].c, i + 1 < chars.size() ? chars[i + 1].c : 0, px);
        }
        const float start = column == 0 ? left : column == 1 ? (left + right - width) * 0.5f : right - width;
        // The line's band, with the font's ascent and descent centred in it.
        const float top = project({0, line->y, 0}).y;
        const float bottom = project({0, line->y - line->height, 0}).y;
        const auto [ascent, descent] = font.VerticalMetrics(largest);
        // Descent is negative: a band from 100 to 120 with ascent 15 and descent -5 puts the
        // baseline at 110 - 5 = 105, and the font then spans exactly 100 to 120.
        const int baseline = static_cast<int>(std::lround((top + bottom) * 0.5f - (ascent + descent) * 0.5f));
        // The coverage of the whole line first (glyphs that overlap share a pixel, they do
        // not darken it twice), then one blend per pixel.
        std::map<std::pair<int, int>, std::pair<uint8_t, Color>> coverage;
        // The start is rounded once and apart from the pen, so the glyphs keep the same
        // whole-pixel distances as in FontRaster::RasterizeLine() wherever the line begins.
        const int x0 = static_cast<int>(std::lround(start));
        float pen = 0;
        for (size_t i = 0; i < chars.size(); ++i) {
            const float px = pixels(chars[i].size);
            const FontRaster::Glyph& glyph = font.GlyphAt(chars[i].c, px);
            const int gx = x0 + static_cast<int>(std::lround(pen)) + glyph.left;
            for (int y = 0; y < glyph.coverage.height; ++y)
                for (int x = 0; x < glyph.coverage.width; ++x) {
                    const uint8_t a = glyph.coverage.At(x, y);
                    if (a == 0) continue;
                    // Glyph rows count downwards and raster rows upwards. The row just above the
                    // baseline has top + y = -1 and lands on row `baseline`; a glyph with top =
                    // -10 starts at baseline + 9.
                    auto& cell = coverage[{gx + x, baseline - 1 - (glyph.top + y)}];
                    // The stronger glyph brings its colour along; on a tie the earlier one keeps
                    // the pixel.
                    if (a > cell.first) cell = {a, chars[i].color};
                }
            pen += font.Advance(chars[i].c, i + 1 < chars.size() ? chars[i + 1].c : 0, px);
        }
        for (const auto& [at, cell] : coverage) {
            const float cx = static_cast<float>(at.first) + 0.5f, cy = static_cast<float>(at.second) + 0.5f;
            if (!(cx >= clip.xMin() && cx < clip.xMax() && cy >= clip.yMin() && cy < clip.yMax())) continue;
            const Color c = cell.second * factor;
            // Coverage scales alpha only: 128 of 255 on an opaque colour blends at about one half.
            raster.Blend(at.first, at.second, {c.r, c.g, c.b, c.a * static_cast<float>(cell.first) / 255.0f});
        }
    }
}

// The look of the "UI/Outline" shader, which an outline mesh effect gives its graphic:
// inside the texture rectangle a triangle came with (uv1 to uv2) the graphic's colour,
// in the band the effect grew it by the outline colour (uv3.x, uv3.y, tangent.z,
// tangent.w). Textures are not sampled, so the band is the whole outline.
constexpr std::string_view kOutlineShader = "UI/Outline";

Vec4f OutlineShade(const UIVertex* v[3], float b0, float b1, float b2, const Color& factor) {
    // Interpolates one Vector2 channel of the three vertices, chosen by member pointer, with the
    // pixel's weights.
    auto mix2 = [&](Vector2 UIVertex::*channel) {
        return v[0]->*channel * b0 + v[1]->*channel * b1 + v[2]->*channel * b2;
    };
    const Vector2 uv = mix2(&UIVertex::uv0), lo = mix2(&UIVertex::uv1), hi = mix2(&UIVertex::uv2);
    // Interpolation can leave a pixel on the rectangle's border a rounding step outside; the slack
    // keeps it in the graphic's colour.
    constexpr float kSlack = 1e-4f;
    if (uv.x >= lo.x - kSlack && uv.x <= hi.x + kSlack && uv.y >= lo.y - kSlack && uv.y <= hi.y + kSlack) {
        const Color c0 = v[0]->color.ToColor(), c1 = v[1]->color.ToColor(), c2 = v[2]->color.ToColor();
        const Color c{c0.r * b0 + c1.r * b1 + c2.r * b2, c0.g * b0 + c1.g * b1 + c2.g * b2,
             c0.b * b0 + c1.b * b1 + c2.b * b2, c0.a * b0 + c1.a * b1 + c2.a * b2};
        return ToVec(c * factor);
    }
    const Vector2 rg = mix2(&UIVertex::uv3);
    const float b = v[0]->tangent.z * b0 + v[1]->tangent.z * b1 + v[2]->tangent.z * b2;
    const float a = v[0]->tangent.w * b0 + v[1]->tangent.w * b1 + v[2]->tangent.w * b2;
    return ToVec(Color{rg.x, rg.y, b, a} * factor);
}

// With a null font the texts are drawn as boxes. Without an engine the UI part is skipped, while
// the background, the underlay, the GUI labels and the safe area are still drawn.
UISnapshotImage RenderWithFont(const UISnapshotOptions& options, FontRaster* font) {
    // At least 1, as the scales below divide by these.
    const int screenW = std::max(Screen::width(), 1), screenH = std::max(Screen::height(), 1);
    const int w = options.width > 0 ? options.width : screenW;
    const int h = options.height > 0 ? options.height : screenH;
    // The UI stays laid out for the real screen and only the picture is scaled: a 960-wide picture
    // of a 1920-wide screen has sx = 0.5. The axes scale apart, so another aspect ratio stretches
    // it.
    const float sx = static_cast<float>(w) / static_cast<float>(screenW);
    const float sy = static_cast<float>(h) / static_cast<float>(screenH);
    Raster raster(w, h, options.background);
    if (options.beneath) raster.Underlay(*options.beneath);
    const Rect full{0, 0, static_cast<float>(w), static_cast<float>(h)};
    auto toPixels = [&](Vector2 screen) { return Vector2{screen.x * sx, screen.y * sy}; };
    auto scaleRect = [&](const Rect& r) { return Rect(r.x * sx, r.y * sy, r.width * sx, r.height * sy); };

    UISystem* ui = UISystem::Get();
    if (ui && Engine::Current()) {
        // Comes before the loop because the draw order, rectangles, meshes and text layouts are
        // all read there.
        Canvas::ForceUpdateCanvases();
        for (Canvas* canvas : ui->RootCanvases()) {
            for (Graphic* g : canvas->DrawOrder()) {
                // Such a mask serves only to cut its content, so its own graphic leaves no pixels.
                if (const Mask* m = g->GetComponent<Mask>(); m && m->MaskEnabled() && !m->showMaskGraphic)
                    continue;
                const Canvas* own = g->canvas();
                const Camera* cam = own ? own->eventCamera() : nullptr;
                Rect clip = full;
                if (auto* mg = ObjectCast<MaskableGraphic>(g)) {
                    Rect c;
                    // The clip rectangle is in screen pixels and has to be scaled to the picture
                    // before it is cut to the picture's bounds.
                    if (mg->ScreenClipRect(c)) clip = Rect::Intersection(full, scaleRect(c));
                }
                if (clip.width <= 0 || clip.height <= 0) continue;
                const float groupAlpha = CanvasGroup::AlphaFor(g->gameObject());
                const Color tint = g->tint();
                // Holds what applies to the whole graphic. Its own colour is not in here, as
                // vertices and glyphs carry theirs; the text outline below has none and multiplies
                // color() in itself.
                const Color factor{tint.r, tint.g, tint.b, tint.a * groupAlpha};
                const Matrix4x4 toWorld = g->transform()->localToWorldMatrix();
                auto project = [&](Vector3 local) {
                    const Vector3 world = toWorld.MultiplyPoint3x4(local);
                    // Without a camera, world x and y are taken as screen pixels directly.
                    return toPixels(cam ? cam->WorldToScreenPoint(world).xy() : world.xy());
                };
                auto* text = ObjectCast<Text>(g);
                // Drawn before the text itself, so the glyphs or boxes lie over the outline.
                if (text && options.outlineTexts) {
                    // The text's box, as the screen rectangle around its projected corners.
                    const Rect r = g->rectTransform() ? g->rectTransform()->rect() : Rect{};
                    const Vector2 c0 = project({r.xMin(), r.yMin(), 0}),
                                  c1 = project({r.xMin(), r.yMax(), 0});
                    const Vector2 c2 = project({r.xMax(), r.yMax(), 0}),
                                  c3 = project({r.xMax(), r.yMin(), 0});
                    const Vector2 mn = Vector2::Min(Vector2::Min(c0, c1), Vector2::Min(c2, c3));
                    const Vector2 mx = Vector2::Max(Vector2::Max(c0, c1), Vector2::Max(c2, c3));
                    raster.Outline(Rect::MinMax(mn.x, mn.y, mx.x, mx.y), ToVec(g->color() * factor), clip);
                }
                // When glyphs are not wanted or there is no font, the text falls through to the
                // mesh path below, where its quads are filled as plain boxes because textures are
                // not sampled.
                if (text && font && !options.glyphBoxes) {
                    DrawGlyphs(raster, *font, *text, project, factor, clip);
                    continue;
                }
                const UIMesh& mesh = g->mesh();
                const auto& material = g->material();
                const bool outline = material && material->shaderName() == kOutlineShader;
                // Three indices make a triangle; one or two left over at the end are ignored.
                for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
                    Vector2 p[3];
                    Vec4f c[3];
                    bool valid = true;
                    // All three indices are checked before a vertex is touched, and one out of
                    // range drops its whole triangle.
                    for (int k = 0; k < 3; ++k)
                        if (static_cast<size_t>(mesh.indices[i + static_cast<size_t>(k)]) >=
                            mesh.vertices.size())
                            valid = false;
                    if (!valid) continue;
                    const UIVertex* v[3];
                    for (int k = 0; k < 3; ++k) {
                        v[k] = &mesh.vertices[static_cast<size_t>(mesh.indices[i + static_cast<size_t>(k)])];
                        p[k] = project(v[k]->position);
                        c[k] = ToVec(v[k]->color.ToColor() * factor);
                    }
                    // Whether a pixel is in the graphic or in its outline band is decided by its
                    // interpolated uv, so blending corner colours is not enough here.
                    if (outline)
                        raster.Triangle(p[0], p[1], p[2], clip, [&](float b0, float b1, float b2) {
                            return OutlineShade(v, b0, b1, b2, factor);
                        });
                    else
                        raster.Triangle(p[0], p[1], p[2], c[0], c[1], c[2], clip);
                }
            }
        }
    }
    // The immediate-mode GUI's labels, over the UI (GUI space has y growing downwards).
    for (const GuiLabel& label : GUI::Labels()) {
        const Rect& p = label.position;
        // Flips y in screen units, before scaling: on a 1080-high screen a label at y = 10 with
        // height 20 has its bottom edge at 1080 - 10 - 20 = 1050.
        const Rect screen{p.x, static_cast<float>(screenH) - p.y - p.height, p.width, p.height};
        raster.Outline(scaleRect(screen), ToVec(LabelColor(label.text)), full);
    }
    if (options.outlineSafeArea)
        raster.Outline(scaleRect(Screen::safeArea()), ToVec(options.safeAreaColor), full);
    return raster.ToImage();
}

}  // namespace

// A font that cannot be loaded is no error here: the picture is still made, with boxes for texts.
// SaveUISnapshot() fails in that case. The font, with its glyph cache, lives for this one picture.
UISnapshotImage RenderUISnapshot(const UISnapshotOptions& options) {
    auto font = FontRaster::Load(options.fontFile);
    return RenderWithFont(options, font ? font.value().get() : nullptr);
}

base::Result<std::string> EncodePng(const UISnapshotImage& image) {
    // The encoder reads width * height pixels from a bare pointer, so a wrong count would make it
    // read past the vector.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return base::Fail("EncodePng: the image is empty or its pixel count does not match its size");
    std::string out;
    // Captures nothing so that it converts to the C callback type; the output string travels as
    // `context`, and each call appends to it.
    auto write = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    static_assert(sizeof(Color32) == 4, "RGBA bytes");
    // Rows are tightly packed, so the stride is four bytes per pixel times the width.
    if (!stbi_write_png_to_func(write, &out, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4))
        return base::Fail("EncodePng: the PNG encoder failed");
    return out;
}

// The file is written last, so a missing font or a failed encoding returns its error and leaves
// what is at `path` untouched.
base::Status SaveUISnapshot(const std::filesystem::path& path, const UISnapshotOptions& options) {
    auto font = FontRaster::Load(options.fontFile);
    if (!font) return base::Fail(font.error());
    auto png = EncodePng(RenderWithFont(options, font.value().get()));
    if (!png) return base::Fail(png.error());
    return base::WriteFileAtomic(path, *png);
}

}  // namespace engine
