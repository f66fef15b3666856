/*
 * Turns a sprite and the fill settings into quads or a triangle fan, and tells the layout what
 * size the sprite would like. The setters return early on an unchanged value; otherwise they store
 * it and mark the vertices, the layout or everything dirty. OnPopulateMesh rebuilds the whole mesh
 * from that stored state, choosing a generator by type. Drawing, texture and size all read
 * overrideSprite(), so they switch together when an override is set or removed. Sprite pixels
 * become UI units through pixelsPerUnit().
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == sprite_) return;
    sprite_ = std::move(sprite);
    // The texture, the mesh and the preferred size all come from the sprite, so marking the
    // vertices alone would not do.
    SetAllDirty();
}
void Image::SetOverrideSprite(std::shared_ptr<Sprite> sprite) {
    // Passing null removes the override, and overrideSprite() falls back to sprite_.
    if (sprite == overrideSprite_) return;
    overrideSprite_ = std::move(sprite);
    SetAllDirty();
}
void Image::SetType(Type t) {
    if (t == type_) return;
    type_ = t;
    SetVerticesDirty();
    SetLayoutDirty();  // a sliced image prefers its border size
}
void Image::SetPreserveAspect(bool v) {
    if (v == preserveAspect_) return;
    preserveAspect_ = v;
    SetVerticesDirty();
}
void Image::SetFillCenter(bool v) {
    if (v == fillCenter_) return;
    fillCenter_ = v;
    SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod m) {
    if (m == fillMethod_) return;
    fillMethod_ = m;
    // An origin number means another side under another method (1 is right, top or a corner), so
    // the old one is dropped. Callers must set the method before the origin, or their origin is
    // lost here.
    fillOrigin_ = 0;
    SetVerticesDirty();
}
void Image::SetFillAmount(float v) {
    // Clamped before the comparison, so setting 1.5 on a full image counts as no change.
    v = math::Clamp01(v);
    if (v == fillAmount_) return;
    fillAmount_ = v;
    SetVerticesDirty();
}
void Image::SetFillClockwise(bool v) {
    if (v == fillClockwise_) return;
    fillClockwise_ = v;
    SetVerticesDirty();
}
void Image::SetFillOrigin(int v) {
    if (v == fillOrigin_) return;
    fillOrigin_ = v;
    SetVerticesDirty();
}
void Image::SetPixelsPerUnitMultiplier(float v) {
    // The lower bound keeps this factor above zero, because GenerateSliced divides the borders by
    // it.
    v = std::max(0.01f, v);
    if (v == pixelsPerUnitMultiplier_) return;
    pixelsPerUnitMultiplier_ = v;
    SetVerticesDirty();
    SetLayoutDirty();
}

bool Image::hasBorder() const {
    const auto& s = overrideSprite();
    if (!s) return false;
    const Vector4 b = s->border();
    return b.x != 0 || b.y != 0 || b.z != 0 || b.w != 0;
}

// A ratio of sprite density to canvas density, with 100 standing in for whichever is absent. A
// sprite of 200 on a canvas of 100 gives 2, so 64 sprite pixels cover 32 units. A canvas value of
// zero or less is replaced by 100 to avoid a bad division.
float Image::pixelsPerUnit() const {
    float spritePpu = 100.0f;
    if (const auto& s = overrideSprite()) spritePpu = s->pixelsPerUnit();
    float referencePpu = 100.0f;
    if (const Canvas* c = canvas()) referencePpu = c->referencePixelsPerUnit;
    return referencePpu > 0 ? spritePpu / referencePpu : spritePpu / 100.0f;
}

std::shared_ptr<Texture2D> Image::mainTexture() const {
    const auto& s = overrideSprite();
    return s ? s->texture() : nullptr;
}

float Image::preferredWidth() const {
    const auto& s = overrideSprite();
    if (!s) return 0;
    const float ppu = pixelsPerUnit();
    // Borders are stored as left, bottom, right, top in x, y, z, w. Left and right borders of 12
    // at a ratio of 2 give (12 + 12) / 2 = 12 units; without borders the result is 0.
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().x + s->border().z) / ppu;
    return s->rect().width / ppu;
}

float Image::preferredHeight() const {
    const auto& s = overrideSprite();
    if (!s) return 0;
    const float ppu = pixelsPerUnit();
    if (type_ == Type::Sliced || type_ == Type::Tiled) return (s->border().y + s->border().w) / ppu;
    return s->rect().height / ppu;
}

void Image::SetNativeSize() {
    const auto& s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    const float ppu = pixelsPerUnit();
    // The anchors are brought together first, so that the size delta alone gives the size of the
    // rectangle.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

Rect Image::DrawingRect(bool keepAspect) const {
    Rect r = GetPixelAdjustedRect();
    const auto& s = overrideSprite();
    // Empty sprites and rectangles keep the full rectangle, since the ratios below would divide by
    // zero.
    if (!keepAspect || !s || s->rect().width <= 0 || s->rect().height <= 0 || r.width <= 0 || r.height <= 0)
        return r;
    const RectTransform* rt = rectTransform();
    const Vector2 pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
    const float spriteRatio = s->rect().width / s->rect().height;
    const float rectRatio = r.width / r.height;
    // The side that is too long for the sprite's ratio is shortened, and the offset keeps the
    // pivot point where it was. A square sprite in a 200 by 100 rectangle becomes 100 by 100,
    // moved right by 50 with a pivot of 0.5.
    if (spriteRatio > rectRatio) {
        const float old = r.height;
        r.height = r.width / spriteRatio;
        r.y += (old - r.height) * pivot.y;
    } else {
        const float old = r.width;
        r.width = r.height * spriteRatio;
        r.x += (old - r.width) * pivot.x;
    }
    return r;
}

namespace {
// Without a sprite the full 0 to 1 range is used, so the image still draws as a rectangle in its
// colour.
Vector4 OuterUV(const std::shared_ptr<Sprite>& s) {
    return s ? s->outerUV() : Vector4{0, 0, 1, 1};
}

void AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 c, Vector2 uvMin, Vector2 uvMax) {
    // Indices count from the vertices already present, so several quads can be added to one mesh.
    const int start = vh.currentVertCount();
    vh.AddVert({posMin.x, posMin.y, 0}, c, {uvMin.x, uvMin.y});
    vh.AddVert({posMin.x, posMax.y, 0}, c, {uvMin.x, uvMax.y});
    vh.AddVert({posMax.x, posMax.y, 0}, c, {uvMax.x, uvMax.y});
    vh.AddVert({posMax.x, posMin.y, 0}, c, {uvMax.x, uvMin.y});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

// The point where a ray from `c` (inside or on the rectangle) at `degrees` leaves it.
Vector2 ExitPoint(const Rect& r, Vector2 c, float degrees) {
    const float a = degrees * math::kDeg2Rad;
    const Vector2 d{std::cos(a), std::sin(a)};
    // Each side the ray heads for gives a distance, and the smallest is where it leaves first. The
    // 1e-6 limits leave out sides the ray runs parallel to. From the middle of a 100 by 50
    // rectangle at 0 degrees, only the right side counts and t is 50.
    float t = std::numeric_limits<float>::max();
    if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
    if (t == std::numeric_limits<float>::max()) t = 0;
    Vector2 p{c.x + d.x * t, c.y + d.y * t};
    // Rounding in the sine and cosine could put the point slightly outside, so it is pulled back
    // to the border.
    p.x = math::Clamp(p.x, r.xMin(), r.xMax());
    p.y = math::Clamp(p.y, r.yMin(), r.yMax());
    return p;
}
}  // namespace

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const auto& s = overrideSprite();
    switch (type_) {
        case Type::Simple:
        case Type::Tiled:
            GenerateSimple(vh, preserveAspect_);
            break;
        case Type::Sliced:
            // Without borders there is nothing to slice, so the sprite is stretched over the whole
            // rectangle and preserveAspect is not applied.
            if (s && hasBorder())
                GenerateSliced(vh);
            else
                GenerateSimple(vh, false);
            break;
        case Type::Filled:
            GenerateFilled(vh);
            break;
    }
}

void Image::GenerateSimple(VertexHelper& vh, bool keepAspect) {
    const Rect r = DrawingRect(keepAspect);
    const Vector4 uv = OuterUV(overrideSprite());
    AddQuad(vh, r.min(), r.max(), Color32::FromColor(color_), {uv.x, uv.y}, {uv.z, uv.w});
}

// Needs a sprite: it is used without a null check, and OnPopulateMesh calls this when hasBorder()
// holds.
void Image::GenerateSliced(VertexHelper& vh) {
    const auto& s = overrideSprite();
    const Rect r = GetPixelAdjustedRect();
    const Vector4 outer = s->outerUV(), inner = s->innerUV();
    const float ppu = pixelsPerUnit() * pixelsPerUnitMultiplier_;
    Vector4 border = s->border();
    border = {border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu};
    // Borders that do not fit the rectangle shrink in proportion.
    const float sumX = border.x + border.z, sumY = border.y + border.w;
    if (r.width < sumX && sumX != 0) {
        // With a width of 30 and borders of 20 + 20, k is 0.75 and each border becomes 15. The two
        // then meet exactly, where unshrunk ones would cross and turn the middle column inside
        // out.
        const float k = r.width / sumX;
        border.x *= k;
        border.z *= k;
    }
    if (r.height < sumY && sumY != 0) {
        const float k = r.height / sumY;
        border.y *= k;
        border.w *= k;
    }
    // Four points on the diagonal hold all the grid lines: cell (x, y) takes its x from points x
    // and x + 1 and its y from points y and y + 1. The uv array is laid out the same way.
    const Vector2 vert[4] = {{r.xMin(), r.yMin()},
                             {r.xMin() + border.x, r.yMin() + border.y},
                             {r.xMax() - border.z, r.yMax() - border.w},
                             {r.xMax(), r.yMax()}};
    const Vector2 uv[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
    const Color32 c = Color32::FromColor(color_);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!fillCenter_ && x == 1 && y == 1) continue;
            AddQuad(vh, {vert[x].x, vert[y].y}, {vert[x + 1].x, vert[y + 1].y}, c, {uv[x].x, uv[y].y},
                    {uv[x + 1].x, uv[y + 1].y});
        }
}

void Image::GenerateFilled(VertexHelper& vh) {
    // The mesh was cleared before, so an almost empty fill draws nothing.
    if (fillAmount_ <= 0.001f) return;
    const Rect r = DrawingRect(preserveAspect_);
    const Vector4 outer = OuterUV(overrideSprite());
    const Color32 c = Color32::FromColor(color_);
    // Texture coordinates follow the position in the full rectangle, so a partial fill crops the
    // sprite instead of squeezing it.
    auto uvAt = [&](Vector2 p) {
        const Vector2 n = r.PointToNormalized(p);
        return Vector2{outer.x + (outer.z - outer.x) * n.x, outer.y + (outer.w - outer.y) * n.y};
    };
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        Vector2 mn = r.min(), mx = r.max();
        if (fillMethod_ == FillMethod::Horizontal) {
            // A width of 200 filled to 0.25 keeps a strip of 50, at the right for origin 1 and at
            // the left for other values.
            const float w = r.width * fillAmount_;
            if (fillOrigin_ == 1)
                mn.x = r.xMax() - w;
            else
                mx.x = r.xMin() + w;
        } else {
            const float h = r.height * fillAmount_;
            if (fillOrigin_ == 1)
                mn.y = r.yMax() - h;
            else
                mx.y = r.yMin() + h;
        }
        AddQuad(vh, mn, mx, c, uvAt(mn), uvAt(mx));
        return;
    }
    // A full radial fill is a plain quad; a full turn of the fan would start and end on the same
    // point.
    if (fillAmount_ >= 1.0f) {
        AddQuad(vh, r.min(), r.max(), c, uvAt(r.min()), uvAt(r.max()));
        return;
    }
    // A wedge about a centre: the fan from the centre along the rectangle's border.
    Vector2 centre;
    float start = 0, range = 360;
    // Keeps the index within the four-entry tables below: 5 becomes 1.
    const int o = fillOrigin_ & 3;
    if (fillMethod_ == FillMethod::Radial90) {
        const Vector2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
        // Angles from each corner towards the inside. Half the range is added or taken away to
        // reach the edge where the sweep starts: clockwise from the bottom left it starts at 45 +
        // 45 = 90, straight up, and turns down to 0.
        const float mids[4] = {45, -45, 225, 135};
        centre = corners[o];
        range = 90;
        start = fillClockwise_ ? mids[o] + 45 : mids[o] - 45;
    } else if (fillMethod_ == FillMethod::Radial180) {
        const Vector2 edges[4] = {{r.center().x, r.yMin()},
                                  {r.xMin(), r.center().y},
                                  {r.center().x, r.yMax()},
                                  {r.xMax(), r.center().y}};
        // Directions from each edge's midpoint into the rectangle. Clockwise from the bottom the
        // sweep starts at 90 + 90 = 180, pointing left, and passes over the top to the right.
        const float inward[4] = {90, 0, -90, 180};
        centre = edges[o];
        range = 180;
        start = fillClockwise_ ? inward[o] + 90 : inward[o] - 90;
    } else {
        const float dirs[4] = {-90, 180, 90, 0};
        centre = r.center();
        range = 360;
        start = dirs[o];
    }
    const float dir = fillClockwise_ ? -1.0f : 1.0f;
    const float sweep = range * fillAmount_;
    std::vector<std::pair<float, Vector2>>
        inside;  // corners strictly inside the sweep, by angle from the start
    const Vector2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
    for (Vector2 k : corners) {
        const Vector2 d = k - centre;
        // In Radial90 the centre is itself a corner, and that corner has no direction to measure.
        if (d.SqrMagnitude() < 1e-10f) continue;
        float a = std::atan2(d.y, d.x) * math::kRad2Deg;
        // Angle travelled from the start in the sweep's direction, brought into 0 to 360. With
        // start 90 going clockwise, a corner at -45 gives 135. The small margins in the test below
        // leave out corners that the end points already cover.
        float along = std::fmod((a - start) * dir, 360.0f);
        if (along < 0) along += 360.0f;
        if (along > 1e-4f && along < sweep - 1e-4f) inside.emplace_back(along, k);
    }
    // The fan joins neighbouring rim points, so the corners must follow the sweep or the triangles
    // would fold over each other.
    std::sort(inside.begin(), inside.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Vector2> rim;
    rim.push_back(ExitPoint(r, centre, start));
    for (const auto& [along, k] : inside) rim.push_back(k);
    rim.push_back(ExitPoint(r, centre, start + dir * sweep));
    const int base = vh.currentVertCount();
    vh.AddVert({centre.x, centre.y, 0}, c, uvAt(centre));
    for (Vector2 p : rim) vh.AddVert({p.x, p.y, 0}, c, uvAt(p));
    // The rim holds at least its two end points, which makes one triangle; each corner between
    // them adds one more.
    for (int i = 0; i + 1 < static_cast<int>(rim.size()); ++i)
        vh.AddTriangle(base, base + 1 + i, base + 2 + i);
}

void Image::DeclareFields(FieldList& f) {
    MaskableGraphic::DeclareFields(f);
    // Registered with setters, so the clamps and dirty marks apply. SetFillMethod resets the
    // origin, which is why fillMethod must stay ahead of fillOrigin wherever the fields are
    // applied in this order.
    f.AddProperty("sprite", &Image::sprite, &Image::SetSprite);
    f.AddProperty("type", &Image::type, &Image::SetType);
    f.AddProperty("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect);
    f.AddProperty("fillCenter", &Image::fillCenter, &Image::SetFillCenter);
    f.AddProperty("fillMethod", &Image::fillMethod, &Image::SetFillMethod);
    f.AddProperty("fillAmount", &Image::fillAmount, &Image::SetFillAmount);
    f.AddProperty("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise);
    f.AddProperty("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin);
    f.AddProperty("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier,
                  &Image::SetPixelsPerUnitMultiplier);
    f.Add("useSpriteMesh", &Image::useSpriteMesh);
}

}  // namespace engine
