#pragma once
// Graphic: the base of the drawn parts of a UI (images, texts, plain rectangles).
// Masked graphics are in MaskableGraphic.h, the plain rectangle in RawImage.h; the
// mesh effects that change a graphic's mesh are in MeshEffect.h.
//
// A graphic builds its mesh lazily: SetVerticesDirty() (colour, size, sprite or text
// changes call it; so does a rectangle of a new size) marks it, and the next mesh()
// runs Rebuild(): the graphic's own fill step (OnPopulateMesh), then the ModifyMesh
// of every enabled mesh effect on the same object, in component order.
//
// Hit testing (Raycast) accepts a point inside the rectangle (shrunk by
// raycastPadding) when no CanvasGroup above blocks raycasts and no mask above clips
// the point away. Pointer events go to the topmost such graphic with raycastTarget set.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/ui/Assets.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Canvas;
class Camera;

class Graphic : public UIBehaviour {
  public:
    // The colour of the vertices.
    Color color() const { return color_; }
    void SetColor(Color c);
    bool raycastTarget = true;
    // Shrinks the hit area: x left, y bottom, z right, w top (negative values grow it).
    Vector4 raycastPadding;

    // The graphic's own material, or the default UI material when it has none.
    std::shared_ptr<Material> material() const { return material_ ? material_ : defaultMaterial(); }
    // The material set on the graphic (null when it uses the default).
    const std::shared_ptr<Material>& assignedMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material);
    virtual std::shared_ptr<Material> defaultMaterial() const { return defaultGraphicMaterial(); }
    // The shared default material (shader "UI/Default").
    static std::shared_ptr<Material> defaultGraphicMaterial();
    // The texture the graphic draws with (none for plain colour).
    virtual std::shared_ptr<Texture2D> mainTexture() const { return nullptr; }

    RectTransform* rectTransform() const { return gameObject()->rectTransform(); }
    // The nearest enabled canvas above (or on) this object; null when the graphic is on none.
    Canvas* canvas() const;
    // Position in its root canvas's drawing order, -1 when not drawn.
    int depth() const;

    // The tint a selectable's colour transition or a fade applies on top of the colour.
    Color tint() const { return tint_; }
    // Colour transitions are instant headless (the duration is accepted and ignored).
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                        bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    void SetVerticesDirty() { verticesDirty_ = true; }
    void SetMaterialDirty() { materialDirty_ = true; }
    // Layout, mesh and material.
    void SetAllDirty() {
        SetLayoutDirty();
        SetVerticesDirty();
        SetMaterialDirty();
    }
    bool verticesDirty() const { return verticesDirty_; }
    // The mesh, rebuilt first when it is dirty or the rectangle changed size.
    const UIMesh& mesh();
    // Builds the mesh now.
    void Rebuild();
    // How many times the mesh was built (for tests and tools).
    int rebuildCount() const { return rebuildCount_; }

    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
    // The rectangle, snapped to whole pixels when the canvas is pixel perfect.
    Rect GetPixelAdjustedRect() const;
    virtual void SetNativeSize() {}

    const char* TypeName() const override { return "Graphic"; }
    static void DeclareFields(FieldList& f);

  protected:
    Graphic() = default;
    // The fill step: the default is one quad covering the rectangle in the colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    void OnEnable() override { SetAllDirty(); }
    void OnDisable() override { SetAllDirty(); }

    Color color_ = Color::White();
    std::shared_ptr<Material> material_;

  private:
    Color tint_ = Color::White();
    bool verticesDirty_ = true;
    bool materialDirty_ = true;
    int rebuildCount_ = 0;
    Rect builtRect_;
    UIMesh mesh_;
};

}  // namespace engine
