#pragma once
// LineRendererCircle: a UI graphic drawing a filled pie (`fill`) or a ring `thickness`
// pixels wide, whose visible part is set by `fillAmount` (timers, progress circles).
//
// The circle fits the smaller side of the rectangle, around the pivot. The mesh has
// one slice per 360 / `segments` degrees, starting at angle 0: int(fillAmount x
// (segments + 1)) - 1 slices, so a fill of 1 closes the circle (360 slices of 1 degree
// with 360 segments) and 0.5 draws 179. A pie slice is one triangle to the centre, a
// ring slice a quad of two. `segments` of 0 or less draws nothing.
#include <cstdint>
#include <memory>

#include "engine/ui/MaskableGraphic.h"

class LineRendererCircle : public engine::MaskableGraphic {
    STOREY_COMPONENT(LineRendererCircle)

  public:
    std::shared_ptr<engine::Texture2D> m_Texture;
    float fillAmount = 0;
    bool fill = true;
    int32_t thickness = 5;
    int32_t segments = 360;

    float FillAmount() const { return fillAmount; }
    // Marks the mesh for rebuilding.
    void SetFillAmount(float value);
    const std::shared_ptr<engine::Texture2D>& texture() const { return m_Texture; }
    // A different texture marks mesh and material for rebuilding.
    void SetTexture(std::shared_ptr<engine::Texture2D> texture);
    // The texture, or the UI's default white texture when none is set.
    std::shared_ptr<engine::Texture2D> mainTexture() const override;

    // Fields: the graphic's, then "fillAmount", "fill", "thickness", "segments" (the
    // texture is set from code).
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void OnPopulateMesh(engine::VertexHelper& vh) override;

  private:
    // Scratch space for one slice, reused for every slice.
    engine::UIVertex uiVertices[4];
    engine::Vector2 uvs[4];
    engine::Vector2 pos[4];
};
