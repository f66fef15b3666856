#pragma once
// engine::Sprite: a rectangle of a texture with a pivot and nine-slice borders, and
// its own small mesh (a quad unless overridden).
//
//   auto tex = engine::Texture2D::Create(64, 32);
//   auto sprite = engine::Sprite::Create(tex, {0, 0, 64, 32}, {0.5f, 0.5f}, 100, {8, 8, 8, 8});
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Asset.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite final : public Asset {
  public:
    // A sprite showing `rect` (pixels) of `texture`; `pivot` is normalised within the rect,
    // `border` (left, bottom, right, top, in pixels) marks the nine-slice borders.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});
    Sprite() = default;

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    // The part of the texture shown, in pixels.
    Rect rect() const { return rect_; }
    // The pivot in pixels from the rect's lower-left corner.
    Vector2 pivot() const { return pivot_; }
    Vector4 border() const { return border_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The sprite's own mesh, in units around the pivot (a quad unless overridden).
    const std::vector<Vector2>& vertices() const { return vertices_; }
    const std::vector<uint16_t>& triangles() const { return triangles_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    // The box of the mesh, in units.
    Bounds bounds() const;
    // (xMin, yMin, xMax, yMax) texture coordinates of the rect, and of the rect inside the borders.
    Vector4 outerUV() const;
    Vector4 innerUV() const;
    // Replaces the mesh with a polygon (vertices in pixels from the rect's lower-left corner);
    // refused (false) when an index is out of range or the list is not whole triangles.
    bool OverrideGeometry(const std::vector<Vector2>& pixelVertices, const std::vector<uint16_t>& triangles);

    const char* TypeName() const override { return "Sprite"; }

  private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    Vector4 border_;
    float pixelsPerUnit_ = 100.0f;
    std::vector<Vector2> vertices_;
    std::vector<uint16_t> triangles_;
    std::vector<Vector2> uv_;
};

}  // namespace engine
