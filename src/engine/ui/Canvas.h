#pragma once
// Canvases: the roots of UI drawing and hit testing.
//
// - Canvas: on the root object of a UI tree. A screen-space root canvas drives its own
//   RectTransform every UI phase: the rectangle covers the screen (its size is the
//   screen size divided by scaleFactor, its scale is scaleFactor), so that children
//   are laid out in reference units. In ScreenSpaceOverlay mode (or ScreenSpaceCamera
//   without a camera) one world unit is one screen pixel with the origin at the
//   bottom-left corner; in ScreenSpaceCamera mode the canvas sits planeDistance in
//   front of worldCamera and fills its view; a WorldSpace canvas is placed like any
//   object. A Canvas below another one is nested: it draws inside its parent's order,
//   or in its own sortingOrder when overrideSorting is set.
// - CanvasScaler: computes the root canvas's scaleFactor from the screen.
// - CanvasGroup: alpha, interactability and raycast blocking for a whole subtree.
#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class Camera;
class Graphic;
class RectTransform;

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Extra vertex data the canvas passes to shaders (bit set).
enum AdditionalCanvasShaderChannels : uint32_t {
    kShaderChannelNone = 0,
    kShaderChannelTexCoord1 = 1,
    kShaderChannelTexCoord2 = 2,
    kShaderChannelTexCoord3 = 4,
    kShaderChannelNormal = 8,
    kShaderChannelTangent = 16,
};

class Canvas : public UIBehaviour {
    STOREY_COMPONENT(Canvas)

  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> worldCamera;
    float planeDistance = 100.0f;
    int sortingOrder = 0;
    int sortingLayerID = 0;
    bool overrideSorting = false;
    bool pixelPerfect = false;
    uint32_t additionalShaderChannels = kShaderChannelNone;
    float referencePixelsPerUnit = 100.0f;

    // The scale the canvas applies (set by a CanvasScaler on a root canvas; nested
    // canvases use their root's).
    float scaleFactor() const;
    void SetScaleFactor(float factor) { scaleFactor_ = factor > 0 ? factor : 1.0f; }

    // No enabled canvas above this one.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Position of this canvas's root among the drawn root canvases (0 draws first).
    int renderOrder() const;
    // The camera hits are tested with: none for overlay canvases (and camera canvases
    // without a camera), worldCamera otherwise (the main camera for a world canvas without one).
    Camera* eventCamera() const;
    RectTransform* rectTransform() const { return gameObject()->rectTransform(); }

    // The graphics of this root canvas's tree in drawing order (first drawn first).
    // Nested canvases without overrideSorting draw in place; those with it draw after
    // the canvases of lower sortingOrder. Only enabled graphics on active objects.
    std::vector<Graphic*> DrawOrder() const;
    // The same, with the canvas each graphic belongs to (the nearest enabled one above it).
    struct DrawItem {
        Graphic* graphic;
        Canvas* canvas;
    };
    std::vector<DrawItem> DrawItems() const;

    // The nearest enabled canvas on `go` or above it (null when none).
    static Canvas* Of(const GameObject* go);
    // Applies the screen to every root canvas and runs the layout pass now (the UI
    // phase does both every frame).
    static void ForceUpdateCanvases();
    // Fits a screen-space root canvas to the screen (scaler, size, scale, placement).
    void UpdateRootPlacement();
    // Marks the layout below when referencePixelsPerUnit (a plain field images measure
    // their preferred size with) changed since the last call.
    void MarkLayoutIfUnitsChanged();

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    float scaleFactor_ = 1.0f;
    float laidOutPixelsPerUnit_ = 100.0f;
};

class CanvasScaler : public UIBehaviour {
    STOREY_COMPONENT(CanvasScaler)

  public:
    enum class ScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode : int { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit : int { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float referencePixelsPerUnit = 100.0f;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 matches the width, 1 the height, values between blend them (in log space).
    float matchWidthOrHeight = 0.0f;
    Unit physicalUnit = Unit::Points;
    float fallbackScreenDPI = 96.0f;
    float defaultSpriteDPI = 96.0f;
    float dynamicPixelsPerUnit = 1.0f;

    // The canvas scale for a screen of `screenSize` pixels at `dpi`. Degenerate inputs
    // (a zero reference resolution or screen, no dpi) give 1 instead of infinities.
    float ComputeScaleFactor(Vector2 screenSize, float dpi) const;
    // Sets the canvas on this object from the current screen.
    void UpdateCanvas();

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
};

class CanvasGroup : public Behaviour, public ICanvasRaycastFilter {
    STOREY_COMPONENT(CanvasGroup)

  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    bool IsRaycastLocationValid(Vector2, const Camera*) const override { return blocksRaycasts; }

    // The product of the alphas of the enabled groups on `go` and above it, up to the
    // first group that ignores its parents.
    static float AlphaFor(const GameObject* go);
    // False when an enabled group on `go` or above it (up to one that ignores its parents)
    // is not interactable.
    static bool AllowsInteraction(const GameObject* go);

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
