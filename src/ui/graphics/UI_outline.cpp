/*
 * Grows the triangles of a graphic's mesh and packs the outline's settings into spare vertex
 * channels, so that a shader can draw graphic and outline together. Awake and OnEnable prepare the
 * graphic's material and the canvas channels the shader reads. A setter only marks the vertices
 * dirty; the work happens when the mesh is next built and ModifyMesh passes its triangle stream
 * through ApplyOutline. That method measures each triangle and lets SetNewPosAndUV move its
 * corners one at a time.
 */
#include "ui/graphics/UI_outline.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"

namespace Game {

using engine::UIVertex;
using engine::Vector2;

namespace {
// Shorter than this, an edge counts as having no length.
constexpr float kMinEdge = 1e-6f;

Vector2 XY(const engine::Vector3& p) {
    return {p.x, p.y};
}
}  // namespace

void UI_outline::Awake() {
    LoadOutlineMat();
    RefreshOutline();
}

// Repeats the setup of Awake, so a material or canvas that changed while the effect was off is
// picked up. Both steps are harmless when nothing changed.
void UI_outline::OnEnable() {
    BaseMeshEffect::OnEnable();
    LoadOutlineMat();
    RefreshOutline();
}

// Setting the value the effect already has rebuilds nothing.
void UI_outline::SetOutlineColor(engine::Color color) {
    if (color == m_OutlineColor) return;
    m_OutlineColor = color;
    MarkDirty();
}

void UI_outline::SetOutlineWidth(int width) {
    if (width == m_OutlineWidth) return;
    m_OutlineWidth = width;
    MarkDirty();
}

void UI_outline::MarkDirty() {
    if (engine::Graphic* g = graphic()) g->SetVerticesDirty();
}

void UI_outline::LoadOutlineMat() {
    engine::Graphic* g = graphic();
    if (!g) return;
    const auto& material = g->assignedMaterial();
    // Matching by shader name keeps any material that already uses the outline shader, with its
    // own settings, and stops repeated calls from creating new ones.
    if (material && material->shaderName() == kShaderName) return;
    g->SetMaterial(engine::Material::Create(kShaderName));
}

void UI_outline::RefreshOutline() {
    engine::Graphic* g = graphic();
    engine::Canvas* canvas = g ? g->canvas() : nullptr;
    if (!canvas) return;
    // The flags are added with OR because the canvas is shared: a plain assignment would switch
    // off channels that other graphics on it rely on.
    canvas->additionalShaderChannels |= engine::kShaderChannelTexCoord1 | engine::kShaderChannelTexCoord2 |
                                        engine::kShaderChannelTexCoord3 | engine::kShaderChannelTangent |
                                        engine::kShaderChannelNormal;
}

void UI_outline::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    vh.GetUIVertexStream(m_VertexCache);
    ApplyOutline(m_VertexCache);
    // The helper still holds the old triangles after they were copied out, so without this they
    // would be drawn along with the grown ones.
    vh.Clear();
    vh.AddUIVertexTriangleStream(m_VertexCache);
    m_VertexCache.clear();
}

void UI_outline::ApplyOutline(std::vector<UIVertex>& vertices) const {
    const size_t count = vertices.size();
    // Written as k + 3 <= count because count is unsigned: count - 3 would wrap to a huge number
    // for an empty list.
    for (size_t k = 0; k + 3 <= count; k += 3) {
        UIVertex& a = vertices[k];
        UIVertex& b = vertices[k + 1];
        UIVertex& c = vertices[k + 2];
        const Vector2 pA = XY(a.position), pB = XY(b.position), pC = XY(c.position);
        // The middle of the triangle's bounding box, not the average of its corners. In a right
        // triangle that is half a quad, each corner then lies clearly to one side on both axes.
        const Vector2 center{(Min(pA.x, pB.x, pC.x) + Max(pA.x, pB.x, pC.x)) * 0.5f,
                             (Min(pA.y, pB.y, pC.y) + Max(pA.y, pB.y, pC.y)) * 0.5f};
        // The edge that runs more horizontally is the triangle's x axis.
        const float dAB = std::fabs(Vector2::Dot((pB - pA).Normalized(), Vector2{1, 0}));
        const float dBC = std::fabs(Vector2::Dot((pC - pB).Normalized(), Vector2{1, 0}));
        Vector2 triangleX, triangleY, uvX, uvY;
        // For A(0,0), B(0,50), C(100,50), dAB is 0 and dBC is 1, so BC becomes the x axis and AB
        // the y axis. Each uv difference is taken over the same edge and in the same direction as
        // its position difference. A tie takes the second branch.
        if (dAB > dBC) {
            triangleX = pB - pA;
            triangleY = pC - pB;
            uvX = b.uv0 - a.uv0;
            uvY = c.uv0 - b.uv0;
        } else {
            triangleX = pC - pB;
            triangleY = pB - pA;
            uvX = c.uv0 - b.uv0;
            uvY = b.uv0 - a.uv0;
        }
        const Vector2 uvMin = Min(a.uv0, b.uv0, c.uv0);
        const Vector2 uvMax = Max(a.uv0, b.uv0, c.uv0);
        // The centre, edges and uv limits were all taken before this loop, so overwriting one
        // corner does not disturb the next.
        for (UIVertex* v : {&a, &b, &c}) {
            UIVertex out =
                SetNewPosAndUV(*v, m_OutlineWidth, center, triangleX, triangleY, uvX, uvY, uvMin, uvMax);
            out.uv3 = {m_OutlineColor.r, m_OutlineColor.g};
            out.tangent = {0, 0, m_OutlineColor.b, m_OutlineColor.a};
            out.normal = {0, 0, static_cast<float>(m_OutlineWidth)};
            *v = out;
        }
    }
}

UIVertex UI_outline::SetNewPosAndUV(UIVertex vertex, int width, Vector2 pPosCenter, Vector2 triangleX,
                                    Vector2 triangleY, Vector2 uvX, Vector2 uvY, Vector2 uvOriginMin,
                                    Vector2 uvOriginMax) {
    const float w = static_cast<float>(width);
    // With the centre at x = 50 and a width of 2, a corner at 100 moves to 102 and one at 0 moves
    // to -2. A corner exactly on the centre line goes to the negative side.
    const float dx = pPosCenter.x < vertex.position.x ? w : -w;
    vertex.position.x += dx;
    const float dy = pPosCenter.y < vertex.position.y ? w : -w;
    vertex.position.y += dy;
    // Texture units per local unit along each axis of the triangle; an axis of no
    // length (a degenerate triangle) gives no shift instead of a division by zero.
    if (const float len = triangleX.Magnitude(); len > kMinEdge) {
        // The sign makes up for an edge that points left, whose uv difference also runs leftwards.
        // For an edge of length 100 pointing right with uvX = (0.5, 0), a dx of 2 shifts uv0 by
        // 0.5 * 2 / 100 = 0.01.
        const float sign = Vector2::Dot(triangleX, Vector2{1, 0}) > 0 ? 1.0f : -1.0f;
        vertex.uv0 = vertex.uv0 + uvX * (dx * sign / len);
    }
    if (const float len = triangleY.Magnitude(); len > kMinEdge) {
        const float sign = Vector2::Dot(triangleY, Vector2{0, 1}) > 0 ? 1.0f : -1.0f;
        vertex.uv0 = vertex.uv0 + uvY * (dy * sign / len);
    }
    vertex.uv1 = uvOriginMin;
    vertex.uv2 = uvOriginMax;
    return vertex;
}

float UI_outline::Min(float a, float b, float c) {
    return std::min({a, b, c});
}

float UI_outline::Max(float a, float b, float c) {
    return std::max({a, b, c});
}

// Works on each component separately, so the result need not be one of the inputs: (0,1), (1,0)
// and (1,1) give (0,0).
Vector2 UI_outline::Min(Vector2 a, Vector2 b, Vector2 c) {
    return {Min(a.x, b.x, c.x), Min(a.y, b.y, c.y)};
}

Vector2 UI_outline::Max(Vector2 a, Vector2 b, Vector2 c) {
    return {Max(a.x, b.x, c.x), Max(a.y, b.y, c.y)};
}

void UI_outline::DeclareFields(engine::FieldList& f) {
    BaseMeshEffect::DeclareFields(f);
    f.Add("m_OutlineColor", &UI_outline::m_OutlineColor);
    f.Add("m_OutlineWidth", &UI_outline::m_OutlineWidth);
}

}  // namespace Game
