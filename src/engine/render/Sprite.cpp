/*
 * Builds sprites as small 2D meshes cut from a rectangle of a texture. Geometry comes in as pixels
 * relative to the rectangle's corner and is stored as positions in units around the pivot, with
 * matching texture coordinates. The bounds are computed from the stored vertices, while the UV
 * rectangles come from the sprite's rectangle and border.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <utility>

namespace engine {

// ---- Sprite ------------------------------------------------------------------------

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    // The pivot arrives as a fraction of the rectangle and is stored in pixels: (0.5, 0.5) of a 64
    // x 32 rectangle becomes (32, 16).
    s->pivot_ = {pivot.x * rect.width, pivot.y * rect.height};
    // Zero, negative or NaN values fall back to 100, which keeps the division in OverrideGeometry
    // valid.
    s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->border_ = border;
    if (s->texture_) s->SetName(s->texture_->name());
    // Must come after the fields above, since it reads the texture, rectangle, pivot and scale.
    // The four corners form a quad of two triangles sharing the diagonal 0-2.
    s->OverrideGeometry({{0, 0}, {0, rect.height}, {rect.width, rect.height}, {rect.width, 0}},
                        {0, 1, 2, 2, 3, 0});
    return s;
}

bool Sprite::OverrideGeometry(const std::vector<Vector2>& pixelVertices,
                              const std::vector<uint16_t>& triangles) {
    // Everything is checked before anything is stored, so a refused call leaves the old geometry
    // intact.
    if (triangles.size() % 3 != 0) return false;
    for (uint16_t i : triangles)
        if (i >= pixelVertices.size()) return false;
    // Without a usable texture the rectangle's own size stands in, at least 1 so that the division
    // is never by zero.
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    vertices_.clear();
    uv_.clear();
    for (Vector2 p : pixelVertices) {
        // With pivot (32, 16) and 100 pixels per unit, pixel (0, 0) lands at (-0.32, -0.16).
        vertices_.push_back({(p.x - pivot_.x) / pixelsPerUnit_, (p.y - pivot_.y) / pixelsPerUnit_});
        // Offset by the rectangle's origin: pixel x 64 in a rectangle starting at 64 of a 256-wide
        // texture gives u = 0.5.
        uv_.push_back({(rect_.x + p.x) / tw, (rect_.y + p.y) / th});
    }
    triangles_ = triangles;
    return true;
}

Bounds Sprite::bounds() const {
    if (vertices_.empty()) return {};
    // Seeded with the first vertex so that the origin is not included unless the geometry reaches
    // it.
    Vector3 mn(vertices_[0]), mx(vertices_[0]);
    for (Vector2 v : vertices_) {
        mn = Vector3::Min(mn, Vector3(v));
        mx = Vector3::Max(mx, Vector3(v));
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

Vector4 Sprite::outerUV() const {
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    return {rect_.xMin() / tw, rect_.yMin() / th, rect_.xMax() / tw, rect_.yMax() / th};
}

Vector4 Sprite::innerUV() const {
    const float tw = texture_ && texture_->width() > 0 ? static_cast<float>(texture_->width())
                                                       : std::max(rect_.width, 1.0f);
    const float th = texture_ && texture_->height() > 0 ? static_cast<float>(texture_->height())
                                                        : std::max(rect_.height, 1.0f);
    // The border insets x and y from the minimum edges, z and w from the maximum ones. For a
    // rectangle filling a 100-wide texture, x = 10 and z = 20 give u from 0.1 to 0.8.
    return {(rect_.xMin() + border_.x) / tw, (rect_.yMin() + border_.y) / th, (rect_.xMax() - border_.z) / tw,
            (rect_.yMax() - border_.w) / th};
}

}  // namespace engine
