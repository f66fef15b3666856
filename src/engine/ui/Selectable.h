/*
 * Keeps input flags, visual settings and values apart, so that what a control shows can be
 * recomputed from its state whenever needed. Selectable holds the pointer and selection flags
 * privately and derives its SelectionState from them; subclasses call its handlers and lifecycle
 * methods first or last to keep that state right. Toggle and Slider each funnel their setters into
 * a private Set, whose flag decides whether listeners are told. References to graphics,
 * rectangles, groups and toggles are handles that can come back null, so the code tests them at
 * each use.
 */
#pragma once
// Interactive controls: the Selectable base (interactable flag, pressed/highlighted
// states shown through its target graphic), Button, Toggle with ToggleGroup, and Slider.
//
//   button->onClick.AddListener([] { ... });
//   slider->onValueChanged.AddListener([](float v) { ... });
//   toggle->onValueChanged.AddListener([](bool on) { ... });
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Image;
class RectTransform;

// One tint per SelectionState, used when the transition is ColorTint.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    // Applied to all four channels, alpha included, just before the tint is handed to the graphic.
    float colorMultiplier = 1.0f;
    // Ignored for instant changes, such as those made when the control is enabled or disabled.
    float fadeDuration = 0.1f;
    static void DeclareFields(RecordFields<ColorBlock>& f);
};

// Replacement images for SpriteSwap. Normal has no entry, since in that state the override is
// passed as null.
struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> selectedSprite;
    std::shared_ptr<Sprite> disabledSprite;
    static void DeclareFields(RecordFields<SpriteState>& f);
};

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    enum class Transition : int { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
    // Selectable itself tells None from the rest: with None, a press does not select the control.
    enum class NavigationMode : int { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    NavigationMode navigation = NavigationMode::Automatic;
    // Filled in Awake from this object's own graphic when left empty. Without one, the states are
    // tracked but not shown.
    Handle<Graphic> targetGraphic;

    // The control's own flag alone. Use IsInteractable to learn whether input is accepted.
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value);
    // Interactable, and no canvas group above forbids interaction.
    virtual bool IsInteractable() const;
    Image* image() const;
    // Computed from the flags on each call, so it can be ahead of what the graphic shows until the
    // next evaluation.
    SelectionState currentSelectionState() const;
    // Selects this control in the current event system.
    virtual void Select();
    // Re-evaluates the visual state (the UI phase calls it every frame).
    void RefreshState();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }

    const char* TypeName() const override { return "Selectable"; }
    static void DeclareFields(FieldList& f);

  protected:
    // Protected, so this type serves as a base for concrete controls.
    Selectable() = default;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Shows the given state. An override is also called from OnDisable, with Normal and instant
    // set, when the control may already be inactive.
    virtual void DoStateTransition(SelectionState state, bool instant);
    // Does nothing while inactive or when the state is already shown. Any code that changes
    // something currentSelectionState depends on should call it afterwards.
    void EvaluateAndTransition(bool instant = false);

  private:
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    // False until a state has been applied since the last enable; shownState_ is not compared
    // before that.
    bool transitioned_ = false;
    SelectionState shownState_ = SelectionState::Normal;
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    STOREY_COMPONENT(Button)

  public:
    UIEvent<> onClick;
    // Clicks the button as a pointer would (nothing when it is inactive or not interactable).
    void Press();
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    static void DeclareFields(FieldList& f);
};

class Toggle;

// Holds handles to its toggles and does not own them. Toggles add and remove themselves as they
// are enabled, disabled or moved to another group.
class ToggleGroup : public UIBehaviour {
    STOREY_COMPONENT(ToggleGroup)

  public:
    // When false, the last toggle that is on refuses to go off.
    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Turns every other toggle of the group off (with their events when sendCallback).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // With switching off forbidden, keeps exactly one toggle on.
    void EnsureValidState();
    std::vector<Toggle*> toggles() const;

    static void DeclareFields(FieldList& f);

  protected:
    // Toggles register in their own OnEnable, which may run after the group's, so the state is
    // checked again here.
    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

  private:
    // Kept in registration order, which decides the toggle that counts as first. May hold handles
    // to toggles that are gone; toggles() leaves them out.
    std::vector<Handle<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    STOREY_COMPONENT(Toggle)

  public:
    enum class ToggleTransition : int { None = 0, Fade = 1 };
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    // The check mark, shown while on.
    Handle<Graphic> graphic;
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Also changes the other toggles of an active group, and raises onValueChanged even when the
    // group's rule turns the value back on.
    void SetIsOn(bool value) { Set(value, true); }
    // Spares listeners, and the silence extends to the toggles that the group switches off as a
    // result.
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { PlayEffect(); }

  private:
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void InternalToggle();
    void PlayEffect();
    // Adapters for the field list, which registers the group as a handle. Writing goes through
    // SetGroup, so registration stays in step.
    void SetGroupHandle(Handle<ToggleGroup> g) { SetGroup(g.get()); }
    Handle<ToggleGroup> groupHandle() const { return group_; }
    // New toggles start on, so adding an active one to a group switches the others off.
    bool isOn_ = true;
    // Set even while the toggle is disabled; being listed in the group is separate and needs the
    // toggle to be enabled.
    Handle<ToggleGroup> group_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
    STOREY_COMPONENT(Slider)

  public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    // Placed by its anchors relative to its parent. Its parent also serves as the drag area when
    // there is no usable handle.
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    UIEvent<float> onValueChanged;

    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The value as 0..1 between min and max (0 when they are equal).
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override {
        // The handle should follow the pointer from the first movement, not after a minimum
        // distance.
        eventData.useDragThreshold = false;
    }
    // Places the fill and the handle for the current value.
    void UpdateVisuals();

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;

  private:
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    // Index into a Vector2: 0 for the horizontal directions, 1 for the vertical ones.
    int axis() const {
        return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
    }
    // Anchors count from the left and bottom, so the two directions that start at the right or top
    // use one minus the normalized value.
    bool reverseValue() const {
        return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
    }
    void UpdateDrag(PointerEventData& eventData, const Camera* cam);
    bool MayDrag(const PointerEventData& eventData) const;
    void SetValueField(float v) { Set(v, false); }
    // Gives the stored number without the rounding that value() applies, and its counterpart above
    // writes without an event.
    float valueField() const { return value_; }

    Direction direction_ = Direction::LeftToRight;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
    // Where the handle was grabbed, in its own local space. Set on press and subtracted on each
    // drag; zero when the press missed the handle.
    Vector2 offset_;
};

}  // namespace engine
