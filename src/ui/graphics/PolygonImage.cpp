/*
 * Replaces an image's plain four-vertex quad with the sprite's own triangle mesh, stretched over
 * the rectangle. Each early return comes before the mesh is cleared, so an image that does not
 * qualify keeps the geometry it came with. Positions are remapped from the sprite's bounds, while
 * texture coordinates and triangle indices are carried over.
 */
#include "ui/graphics/PolygonImage.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"

namespace Game {

void PolygonImage::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    // The handles are cached and looked up again whenever they come back empty.
    if (!image_.get()) image_ = GetComponent<engine::Image>();
    if (!rectTransform_.get()) rectTransform_ = gameObject()->rectTransform();
    engine::Image* image = image_.get();
    engine::RectTransform* rt = rectTransform_.get();
    if (!image || !rt) return;
    const auto& sprite = image->overrideSprite();
    // A quad sprite gains nothing; more than four vertices is a sliced or tiled image.
    if (!sprite || sprite->triangles().size() == 6 || vh.currentVertCount() != 4) return;
    const engine::Bounds bounds = sprite->bounds();
    const engine::Vector3 size = bounds.size();
    // A sprite mesh without area cannot be stretched onto the rectangle.
    if (!(std::fabs(size.x) > 0) || !(std::fabs(size.y) > 0)) return;

    engine::Vector3 corners[4];
    rt->GetLocalCorners(corners);
    const engine::Vector3 center = bounds.center;
    const engine::Vector2 inv{1.0f / size.x, 1.0f / size.y};
    const engine::Color32 color = engine::Color32::FromColor(image->color());
    const auto& points = sprite->vertices();
    const auto& uvs = sprite->uv();
    vh.Clear();
    for (size_t i = 0; i < points.size(); ++i) {
        engine::UIVertex v;  // every channel zero but position, colour and uv0
        v.normal = {};
        v.tangent = {};
        const engine::Vector2 p = points[i];
        // For bounds centred on 0 and 2 wide, x = -1 gives 0 and lands on corner 0, while x = 1
        // gives 1 and lands on corner 2.
        v.position = {engine::math::Lerp(corners[0].x, corners[2].x, (p.x - center.x) * inv.x + 0.5f),
                      engine::math::Lerp(corners[0].y, corners[2].y, (p.y - center.y) * inv.y + 0.5f), 0};
        v.color = color;
        v.uv0 = i < uvs.size() ? uvs[i] : engine::Vector2{};
        vh.AddVert(v);
    }
    const auto& triangles = sprite->triangles();
    // The indices fit because the vertices were added in sprite order to an emptied mesh; an
    // incomplete last triple is skipped.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
        vh.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
}

}  // namespace Game
