#pragma once
// UI_outline: a mesh effect that draws an outline around a UI graphic in one pass.
//
// Each rebuild grows every triangle of the graphic's mesh by OutlineWidth on both axes
// (away from the triangle's centre) and shifts its texture coordinates by the same
// distance, so the texture keeps its scale while the triangle grows. What the
// "UI/Outline" shader needs rides in spare vertex channels:
//
//   uv1, uv2   the triangle's incoming texture rectangle (min and max of its uv0)
//   uv3        (outline r, outline g)
//   tangent    (0, 0, outline b, outline a)
//   normal     (0, 0, width)
//
// The shader draws the graphic inside the incoming rectangle and the outline colour
// outside it. The effect gives its graphic a "UI/Outline" material when it has another
// one (or none) and makes the canvas pass those channels.
//
//   auto* outline = text->gameObject()->AddComponent<Game::UI_outline>();
//   outline->SetOutlineColor(engine::Color::Black());
//   outline->SetOutlineWidth(2);   // the graphic is rebuilt on the next mesh request
//
// A triangle with an edge of no length keeps its texture coordinates along that edge
// (nothing is divided by its zero length).
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"

namespace Game {

class UI_outline : public engine::BaseMeshEffect {
    STOREY_COMPONENT(UI_outline)

  public:
    static constexpr const char* kShaderName = "UI/Outline";

    // A new colour or width marks the graphic's vertices dirty (the outline changes the
    // mesh, never the layout); the value it already has marks nothing.
    engine::Color OutlineColor() const { return m_OutlineColor; }
    void SetOutlineColor(engine::Color color);
    int OutlineWidth() const { return m_OutlineWidth; }
    void SetOutlineWidth(int width);

    // Makes the graphic's canvas pass uv1, uv2, uv3, the tangent and the normal to
    // shaders (channels already passed stay; nothing when the graphic is on no canvas).
    void RefreshOutline();
    void ModifyMesh(engine::VertexHelper& vh) override;

    // Outlines a triangle list in place: triangles 3k, 3k+1, 3k+2 while whole, a
    // trailing partial triangle unchanged.
    void ApplyOutline(std::vector<engine::UIVertex>& vertices) const;
    // One corner: moved `width` away from `center` on each axis, uv0 moved along the
    // triangle's texture axes by the same distance; uv1 and uv2 = the incoming rectangle.
    static engine::UIVertex SetNewPosAndUV(engine::UIVertex vertex, int width, engine::Vector2 pPosCenter,
                                           engine::Vector2 triangleX, engine::Vector2 triangleY,
                                           engine::Vector2 uvX, engine::Vector2 uvY,
                                           engine::Vector2 uvOriginMin, engine::Vector2 uvOriginMax);
    static float Min(float a, float b, float c);
    static float Max(float a, float b, float c);
    static engine::Vector2 Min(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);
    static engine::Vector2 Max(engine::Vector2 a, engine::Vector2 b, engine::Vector2 c);

    // Fields: "m_OutlineColor", "m_OutlineWidth".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void LoadOutlineMat();
    void MarkDirty();

    engine::Color m_OutlineColor = engine::Color::White();
    int m_OutlineWidth = 1;
    std::vector<engine::UIVertex> m_VertexCache;  // scratch of each rebuild, empty between them
};

}  // namespace Game
