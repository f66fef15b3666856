/*
 * Turns pointer, selection and interactable changes into one of five visual states and shows that
 * state on a target graphic as a tint or a swapped sprite. The event handlers only record flags
 * and then call EvaluateAndTransition, which works out the state afresh and does nothing when that
 * state is already shown. Registration with the UISystem follows enable and disable, and disabling
 * also clears the flags, so a re-enabled object starts from what the event system says.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

namespace engine {

void ColorBlock::DeclareFields(RecordFields<ColorBlock>& f) {
    f.Add("normalColor", &ColorBlock::normalColor);
    f.Add("highlightedColor", &ColorBlock::highlightedColor);
    f.Add("pressedColor", &ColorBlock::pressedColor);
    f.Add("selectedColor", &ColorBlock::selectedColor);
    f.Add("disabledColor", &ColorBlock::disabledColor);
    f.Add("colorMultiplier", &ColorBlock::colorMultiplier);
    f.Add("fadeDuration", &ColorBlock::fadeDuration);
}

void SpriteState::DeclareFields(RecordFields<SpriteState>& f) {
    f.Add("highlightedSprite", &SpriteState::highlightedSprite);
    f.Add("pressedSprite", &SpriteState::pressedSprite);
    f.Add("selectedSprite", &SpriteState::selectedSprite);
    f.Add("disabledSprite", &SpriteState::disabledSprite);
}

// A graphic assigned beforehand wins; the one on this object is only the fallback.
void Selectable::Awake() {
    if (!targetGraphic.get()) targetGraphic = Handle<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddSelectable(this);
    // OnDisable cleared the flag, so a selection that already rests on this object has to be read
    // back here.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
        hasSelection_ = true;
    pointerDown_ = false;
    // Forces the next evaluation to apply its state even if it equals shownState_, which OnDisable
    // leaves at Normal.
    transitioned_ = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveSelectable(this);
    pointerInside_ = pointerDown_ = hasSelection_ = false;
    // Goes straight to DoStateTransition, past the IsActive and same-state checks of
    // EvaluateAndTransition, so the look returns to Normal at once.
    DoStateTransition(SelectionState::Normal, true);
    shownState_ = SelectionState::Normal;
}

void Selectable::SetInteractable(bool value) {
    if (value == interactable_) return;
    // Stored before the deselection below, so an OnDeselect raised by it already evaluates to
    // Disabled.
    interactable_ = value;
    if (!interactable_) {
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition();
}

// The groups are asked on each call, so a group change shows at the next evaluation, for instance
// through RefreshState.
bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

Image* Selectable::image() const {
    return ObjectCast<Image>(targetGraphic.get());
}

// The order of the tests is the priority: a selected object under the pointer shows Selected, not
// Highlighted. Pressed outlasts the pointer leaving, because OnPointerExit does not clear
// pointerDown_.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
    if (!IsActive()) return;
    const SelectionState s = currentSelectionState();
    if (transitioned_ && s == shownState_) return;
    DoStateTransition(s, instant);
    shownState_ = s;
    transitioned_ = true;
}

void Selectable::RefreshState() {
    EvaluateAndTransition();
}

// Normal sets no sprite, so under SpriteSwap it passes a null override where the other states pass
// their own sprite.
void Selectable::DoStateTransition(SelectionState state, bool instant) {
    Color tint;
    std::shared_ptr<Sprite> sprite;
    switch (state) {
        case SelectionState::Normal:
            tint = colors.normalColor;
            break;
        case SelectionState::Highlighted:
            tint = colors.highlightedColor;
            sprite = spriteState.highlightedSprite;
            break;
        case SelectionState::Pressed:
            tint = colors.pressedColor;
            sprite = spriteState.pressedSprite;
            break;
        case SelectionState::Selected:
            tint = colors.selectedColor;
            sprite = spriteState.selectedSprite;
            break;
        case SelectionState::Disabled:
            tint = colors.disabledColor;
            sprite = spriteState.disabledSprite;
            break;
    }
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (transition) {
        case Transition::ColorTint: {
            // The multiplier scales alpha as well: an alpha of 0.4 with a multiplier of 2 becomes
            // 0.8.
            const float m = colors.colorMultiplier;
            g->CrossFadeColor({tint.r * m, tint.g * m, tint.b * m, tint.a * m},
                              instant ? 0.0f : colors.fadeDuration, true, true);
            break;
        }
        case Transition::SpriteSwap:
            if (Image* img = image()) img->SetOverrideSprite(sprite);
            break;
        case Transition::None:
        case Transition::Animation:
            break;
    }
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A call made while a selection change is in progress is dropped rather than nested.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    // Selection comes before the pressed flag; Pressed then outranks Selected until the button is
    // released. With navigation set to None, a press does not select.
    if (IsInteractable() && navigation != NavigationMode::None)
        if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject(), &e);
    pointerDown_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    pointerDown_ = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside_ = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransition();
}

void Selectable::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("transition", &Selectable::transition);
    f.Add("colors", &Selectable::colors);
    f.Add("spriteState", &Selectable::spriteState);
    f.Add("navigation", &Selectable::navigation);
    f.Add("targetGraphic", &Selectable::targetGraphic);
    // Goes through the setter, so writing the field also drops the selection and updates the look.
    f.AddProperty("interactable", &Selectable::interactable, &Selectable::SetInteractable);
}

}  // namespace engine
