/*
 * Builds the mesh of a ring or filled disc, whole or in part. The setters store a value and mark
 * the graphic dirty; OnPopulateMesh then makes the mesh anew, slice by slice, with the texture
 * corners OnEnable has set. The arrays for a slice's four corners are members, overwritten by each
 * slice.
 */
#include "scene/lighting/LineRendererCircle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void LineRendererCircle::DeclareFields(engine::FieldList& f) {
    MaskableGraphic::DeclareFields(f);
    f.Add("fillAmount", &LineRendererCircle::fillAmount);
    f.Add("fill", &LineRendererCircle::fill);
    f.Add("thickness", &LineRendererCircle::thickness);
    f.Add("segments", &LineRendererCircle::segments);
}

void LineRendererCircle::SetFillAmount(float value) {
    fillAmount = value;
    SetVerticesDirty();
}

void LineRendererCircle::SetTexture(std::shared_ptr<engine::Texture2D> texture) {
    // Setting the same texture again must not cause a rebuild.
    if (texture == m_Texture) return;
    m_Texture = std::move(texture);
    SetVerticesDirty();
    SetMaterialDirty();
}

std::shared_ptr<engine::Texture2D> LineRendererCircle::mainTexture() const {
    return m_Texture ? m_Texture : engine::Texture2D::whiteTexture();
}

void LineRendererCircle::OnEnable() {
    MaskableGraphic::OnEnable();
    // Same order as `pos`: old outer, new outer, new inner, old inner. Each ring slice thus shows
    // the whole texture, its v running from 1 outside to 0 inside.
    uvs[0] = {0, 1};
    uvs[1] = {1, 1};
    uvs[2] = {1, 0};
    uvs[3] = {0, 0};
}

void LineRendererCircle::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    // Also guards the division by `segments` below.
    if (segments <= 0) return;
    const engine::Rect rect = GetPixelAdjustedRect();
    const float a = std::min(rect.width, rect.height);
    const float p = rectTransform() ? rectTransform()->pivot().x : 0.5f;
    // Negative radii start the circle on the left. With a size of 100, a pivot of 0.5 and a
    // thickness of 10, outer is -50 and inner -40.
    const float outer = -a * p;
    const float inner = static_cast<float>(thickness) - a * p;
    engine::Vector2 prevOuter{outer, 0};
    engine::Vector2 prevInner{inner, 0};
    const float count = fillAmount * (static_cast<float>(segments) + 1.0f);
    // The loop starts at 1, hence the extra one in `count`: 60 segments at fill 1 give 61, so 60
    // slices close the circle. The cap keeps the cast in range, and a count that is not finite
    // draws nothing.
    const int64_t slices = std::isfinite(count) && count > 0 ? static_cast<int64_t>(std::min(count, 1.0e9f)) : 0;
    const float degreesPerSlice = 360.0f / static_cast<float>(segments);
    const engine::Color32 tint = engine::Color32::FromColor(color());
    for (int64_t i = 1; i < slices; ++i) {
        const float rad = degreesPerSlice * static_cast<float>(i) * engine::math::kDeg2Rad;
        const float c = std::cos(rad), s = std::sin(rad);
        const engine::Vector2 outerPoint{c * outer, s * outer};
        const engine::Vector2 innerPoint{c * inner, s * inner};
        pos[0] = prevOuter;
        pos[1] = outerPoint;
        if (fill) {
            // Both inner corners meet at the origin, so one triangle is enough.
            pos[2] = pos[3] = {0, 0};
        } else {
            pos[2] = innerPoint;
            pos[3] = prevInner;
        }
        for (int k = 0; k < 4; ++k) {
            uiVertices[k] = engine::UIVertex{};
            uiVertices[k].position = {pos[k].x, pos[k].y, 0};
            uiVertices[k].color = tint;
            uiVertices[k].uv0 = uvs[k];
        }
        // Indices count from this slice's first vertex.
        const int base = vh.currentVertCount();
        vh.AddVert(uiVertices[0]);
        vh.AddVert(uiVertices[1]);
        vh.AddVert(uiVertices[2]);
        vh.AddTriangle(base, base + 2, base + 1);
        if (!fill) {
            vh.AddVert(uiVertices[3]);
            // Shares the diagonal from corner 0 to corner 2 and keeps the first triangle's
            // winding.
            vh.AddTriangle(base, base + 3, base + 2);
        }
        // The next slice starts on this edge, leaving no gap.
        prevOuter = outerPoint;
        prevInner = innerPoint;
    }
}
