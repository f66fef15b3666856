#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"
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

// ---- Selectable -----------------------------------------------------------------------------

void Selectable::Awake() {
    if (!targetGraphic.get()) targetGraphic = Handle<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnEnable() {
    if (UISystem* ui = UISystem::Get()) ui->AddSelectable(this);
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
        hasSelection_ = true;
    pointerDown_ = false;
    transitioned_ = false;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    if (UISystem* ui = UISystem::Get()) ui->RemoveSelectable(this);
    pointerInside_ = pointerDown_ = hasSelection_ = false;
    DoStateTransition(SelectionState::Normal, true);
    shownState_ = SelectionState::Normal;
}

void Selectable::SetInteractable(bool value) {
    if (value == interactable_) return;
    interactable_ = value;
    if (!interactable_) {
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition();
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

Image* Selectable::image() const {
    return ObjectCast<Image>(targetGraphic.get());
}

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
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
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
    f.AddProperty("interactable", &Selectable::interactable, &Selectable::SetInteractable);
}

// ---- Button -------------------------------------------------------------------------------

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

void Button::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
}

// ---- ToggleGroup ------------------------------------------------------------------------------

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& h : toggles_)
        if (Toggle* t = h.get()) out.push_back(t);
    return out;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    const Handle<Toggle> h(toggle);
    if (std::find(toggles_.begin(), toggles_.end(), h) == toggles_.end()) toggles_.push_back(h);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    const Handle<Toggle> h(toggle);
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const Handle<Toggle>& t) { return t == h || !t.get(); }),
                   toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (Toggle* t : toggles()) {
        if (t == toggle) continue;
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    const auto active = ActiveToggles();
    return active.empty() ? nullptr : active.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : toggles()) {
        if (sendCallback)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    const auto all = toggles();
    if (!allowSwitchOff && !AnyTogglesOn() && !all.empty()) {
        all.front()->SetIsOn(true);
        NotifyToggleOn(all.front());
    }
    const auto active = ActiveToggles();
    if (active.size() > 1) {
        Toggle* first = GetFirstActiveToggle();
        for (Toggle* t : active)
            if (t != first) t->SetIsOn(false);
    }
}

void ToggleGroup::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

// ---- Toggle ---------------------------------------------------------------------------------

void Toggle::SetGroup(ToggleGroup* group) {
    ToggleGroup* old = group_.get();
    if (old == group) return;
    if (old) old->UnregisterToggle(this);
    group_ = Handle<ToggleGroup>(group);
    if (group && isActiveAndEnabled()) {
        group->RegisterToggle(this);
        if (isOn_) group->NotifyToggleOn(this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) {
        g->RegisterToggle(this);
        if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    PlayEffect();
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    isOn_ = value;
    ToggleGroup* g = group_.get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect();
    if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::PlayEffect() {
    if (Graphic* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

void Toggle::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("toggleTransition", &Toggle::toggleTransition);
    f.Add("graphic", &Toggle::graphic);
    f.AddProperty("group", &Toggle::groupHandle, &Toggle::SetGroupHandle);
    f.AddProperty("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify);
}

// ---- Slider ---------------------------------------------------------------------------------

float Slider::ClampValue(float v) const {
    float c = math::EngineClamp(v, minValue_, maxValue_);
    if (wholeNumbers_) c = std::round(c);
    return c;
}

float Slider::value() const {
    return wholeNumbers_ ? std::round(value_) : value_;
}

void Slider::SetDirection(Direction d) {
    if (d == direction_) return;
    direction_ = d;
    UpdateVisuals();
}
void Slider::SetMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    if (math::Approximately(minValue_, maxValue_)) return 0.0f;
    return math::InverseLerp(minValue_, maxValue_, value());
}

void Slider::SetNormalizedValue(float v) {
    SetValue(math::Lerp(minValue_, maxValue_, v));
}

void Slider::Set(float v, bool sendCallback) {
    const float n = ClampValue(v);
    if (value_ == n) return;
    value_ = n;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(n);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(value_, false);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float nv = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        Image* fillImage = fill->gameObject()->GetComponent<Image>();
        if (fillImage && fillImage->type() == Image::Type::Filled) {
            fillImage->SetFillAmount(nv);
        } else if (reverseValue()) {
            anchorMin[a] = 1 - nv;
        } else {
            anchorMax[a] = nv;
        }
        fill->SetAnchorMin(anchorMin);
        fill->SetAnchorMax(anchorMax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 anchorMin{0, 0}, anchorMax{1, 1};
        anchorMin[a] = anchorMax[a] = reverseValue() ? 1 - nv : nv;
        handle->SetAnchorMin(anchorMin);
        handle->SetAnchorMax(anchorMax);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(PointerEventData& e, const Camera* cam) {
    RectTransform* clickRect = nullptr;
    if (RectTransform* h = handleRect.get(); h && h->parent() && h->parent()->IsRect())
        clickRect = static_cast<RectTransform*>(h->parent());
    else if (RectTransform* f = fillRect.get(); f && f->parent() && f->parent()->IsRect())
        clickRect = static_cast<RectTransform*>(f->parent());
    if (!clickRect) return;
    const Rect r = clickRect->rect();
    const float size = r.size()[axis()];
    if (size <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, e.position, cam, local)) return;
    local -= r.min();
    const float v = math::Clamp01((local - offset_)[axis()] / size);
    SetNormalizedValue(reverseValue() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    offset_ = Vector2::Zero();
    RectTransform* h = handleRect.get();
    if (h && RectTransformUtility::RectangleContainsScreenPoint(h, e.position, e.pressEventCamera())) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.position, e.pressEventCamera(),
                                                                     local))
            offset_ = local;
    } else {
        UpdateDrag(e, e.pressEventCamera());
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!MayDrag(e)) return;
    UpdateDrag(e, e.pressEventCamera());
}

void Slider::DeclareFields(FieldList& f) {
    Selectable::DeclareFields(f);
    f.Add("fillRect", &Slider::fillRect);
    f.Add("handleRect", &Slider::handleRect);
    f.AddProperty("direction", &Slider::direction, &Slider::SetDirection);
    f.AddProperty("minValue", &Slider::minValue, &Slider::SetMinValue);
    f.AddProperty("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
    f.AddProperty("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers);
    f.AddProperty("value", &Slider::valueField, &Slider::SetValueField);
}

}  // namespace engine
