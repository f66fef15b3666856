#pragma once
// engine::ScrollRect: a view (viewport) onto a larger content rectangle that the
// pointer drags and the wheel scrolls.
//
// Movement types: Unrestricted (the content goes anywhere), Elastic (it may be pulled
// past its edges, with growing resistance, and springs back in about `elasticity`
// seconds once released) and Clamped (it never leaves the view). With inertia, a
// released content keeps moving, its speed multiplied by decelerationRate every
// second. The late update (LateUpdate) does the spring, the inertia and reports
// onValueChanged(normalizedPosition) when the content or view moved or changed size.
//
// Content moves only through SetContentAnchoredPosition, which derived views override
// (a recycling list shows and hides rows there).
#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class RectTransform;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    STOREY_COMPONENT(ScrollRect)

  public:
    enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1.0f;
    UIEvent<Vector2> onValueChanged;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity_ = Vector2::Zero(); }

    // 0..1 per axis: 0 shows the left/bottom end of the content, 1 the right/top end.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 value);
    float horizontalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float verticalNormalizedPosition();
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    virtual void SetNormalizedPosition(float value, int axis);

    // The view's rectangle (the viewport, or this object's own rectangle).
    RectTransform* viewRect() const;
    // Bounds of the view and of the content, in the view's local space (the content's
    // is grown to the view's size where it is smaller, as its pivot says).
    const Bounds& viewBounds() const { return viewBounds_; }
    const Bounds& contentBounds() const { return contentBounds_; }
    void UpdateBounds();
    // The move that brings the content, shifted by delta, back inside the view (zero
    // when Unrestricted or already inside).
    Vector2 CalculateOffset(Vector2 delta) const;
    // The elastic resistance: how far content moves when pulled `overStretching` past
    // its edge in a view of `viewSize`.
    static float RubberDelta(float overStretching, float viewSize);

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    void LateUpdate() override;

    static void DeclareFields(FieldList& f);

  protected:
    // Every move of the content goes through here: axes that do not scroll keep their
    // value; a real change updates the bounds.
    virtual void SetContentAnchoredPosition(Vector2 position);
    void OnEnable() override;
    void OnDisable() override;
    void EnsureLayoutHasRebuilt();

    Vector2 contentStartPosition_;
    Vector2 pointerStartLocalCursor_;

  private:
    void UpdatePrevData();
    static void AdjustBounds(const Bounds& viewBounds, Vector2 contentPivot, Vector3& contentSize,
                             Vector3& contentPos);
    Bounds GetContentBounds() const;

    Vector2 velocity_;
    bool dragging_ = false;
    bool scrolling_ = false;
    bool hasRebuiltLayout_ = false;
    Bounds viewBounds_;
    Bounds contentBounds_;
    Bounds prevViewBounds_;
    Bounds prevContentBounds_;
    Vector2 prevPosition_;
};

}  // namespace engine
