#pragma once
// engine::Image: a graphic showing a sprite, plain (Simple), nine-sliced along the
// sprite's borders (Sliced), tiled (drawn as Simple headless) or partly filled
// (Filled: horizontal, vertical or radial, by fillAmount).
#include <memory>

#include "engine/ui/Layout.h"
#include "engine/ui/MaskableGraphic.h"
#include "engine/ui/RawImage.h"  // the other image: a colour or texture rectangle

namespace engine {

class Image : public MaskableGraphic, public ILayoutElement {
    STOREY_COMPONENT(Image)

  public:
    enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Fill origins: Horizontal Left=0 Right=1; Vertical Bottom=0 Top=1; Radial90 corners
    // BottomLeft=0 TopLeft=1 TopRight=2 BottomRight=3; Radial180/360 Bottom=0 Left=1 Top=2 Right=3.

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // Shown instead of the sprite while set (selectables' sprite swap uses it).
    const std::shared_ptr<Sprite>& overrideSprite() const {
        return overrideSprite_ ? overrideSprite_ : sprite_;
    }
    void SetOverrideSprite(std::shared_ptr<Sprite> sprite);

    Type type() const { return type_; }
    void SetType(Type t);
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    // 0..1 (clamped).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v);
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int v);
    float pixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v);
    bool useSpriteMesh = false;

    bool hasBorder() const;
    // Sprite pixels per UI unit of the canvas.
    float pixelsPerUnit() const;
    std::shared_ptr<Texture2D> mainTexture() const override;
    // Makes the rectangle the sprite's size.
    void SetNativeSize() override;

    // Layout: preferred size is the sprite's size (its border sum when sliced).
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    static void DeclareFields(FieldList& f);

  protected:
    void OnPopulateMesh(VertexHelper& vh) override;

  private:
    void GenerateSimple(VertexHelper& vh, bool preserveAspect);
    void GenerateSliced(VertexHelper& vh);
    void GenerateFilled(VertexHelper& vh);
    Rect DrawingRect(bool preserveAspect) const;

    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> overrideSprite_;
    Type type_ = Type::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    float pixelsPerUnitMultiplier_ = 1.0f;
};

}  // namespace engine
