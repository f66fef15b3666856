/*
 * Gives a button its pressed and greyed looks by changing its position, scale, material and label
 * colour. Start() launches a coroutine that finds the parts, records the normal look and then
 * loads the other two materials. Pointer events drive the pressed look, while Update() watches the
 * button's interactable flag and switches between normal and grey. The recorded position, colours
 * and material are what each return to normal relies on, so they are taken before Update() is let
 * in.
 */
#include "ui/controls/ButtonAnim.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Transform.h"
#include "resources/ResManager.h"

namespace Game {

namespace {
// Two units to the right and two down, relative to where the button stands.
constexpr engine::Vector2 kPressOffset{2, -2};
constexpr float kPressScale = 0.95f;
}  // namespace

void ButtonAnim::Start() {
    StartCoroutine(StartRoutine());
}

engine::Routine ButtonAnim::StartRoutine() {
    m_button = GetComponent<engine::Button>();
    m_text = gameObject()->GetComponentInChildren<engine::Text>(true);
    m_rectTran = gameObject()->rectTransform();
    if (!m_button.get())
        engine::Log::Format(engine::LogLevel::Warning, "ButtonAnim on '{0}' has no button", name());
    if (const engine::RectTransform* rt = m_rectTran.get()) m_origin = rt->anchoredPosition();
    InitColors();
    started_ = true;
    co_await InitMaterials();
}

void ButtonAnim::InitColors() {
    const engine::Text* label = m_text.get();
    if (!label) return;
    m_colorEnable = label->color();
    // The weights add up to 1, so white stays white. Pure red (1, 0, 0) becomes 0.299 in each
    // channel; alpha is set to 1 whatever the label had.
    const float grey = 0.299f * m_colorEnable.r + 0.587f * m_colorEnable.g + 0.114f * m_colorEnable.b;
    m_colorDisable = {grey, grey, grey, 1.0f};
}

engine::Routine ButtonAnim::InitMaterials() {
    // Taken before the loads because it is the fallback for either look that fails to load.
    if (const engine::Graphic* target = Target()) m_matNormal = target->assignedMaterial();
    ResManager* res = ResManager::Instance();
    // Each look is a copy of its own (the component's to tint), kept with the component.
    auto keep = [](std::shared_ptr<engine::Material>& slot) {
        // The callback holds a reference to a member of this component, so it must not run after
        // the component is gone. A null result or an object that is not a material leaves the slot
        // empty.
        return [&slot](engine::Object* loaded) {
            if (auto* material = dynamic_cast<engine::Material*>(loaded)) slot = engine::SharedFrom(material);
        };
    };
    co_await res->AInstantiateObjectSync(kPressMaterial, keep(m_matPress));
    // Only a pressed look of its own is tinted; the graphic's material stays as it is.
    if (m_matPress)
        m_matPress->SetColor("_Color", kPressTint);
    else
        m_matPress = m_matNormal;
    co_await res->AInstantiateObjectSync(kGrayMaterial, keep(m_matDisable));
    if (!m_matDisable) m_matDisable = m_matNormal;
    materialsReady_ = true;
}

// Null without a button or without a target graphic, so callers test the result before touching a
// material.
engine::Graphic* ButtonAnim::Target() const {
    const engine::Button* button = m_button.get();
    return button ? button->targetGraphic.get() : nullptr;
}

bool ButtonAnim::CanPress() const {
    const engine::Button* button = m_button.get();
    return button && button->interactable() && button->enabled();
}

void ButtonAnim::OnPointerDown(engine::PointerEventData&) {
    if (!CanPress()) return;
    m_bPressing = true;
    ++presses_;
    ReportLine();
    if (engine::RectTransform* rt = m_rectTran.get()) {
        // With m_origin at (100, 50) the pressed button sits at (102, 48); SetDefault() later
        // restores the stored origin instead of subtracting the offset.
        if (m_enableOffset) rt->SetAnchoredPosition(rt->anchoredPosition() + kPressOffset);
        if (m_enableScale) rt->SetLocalScale(engine::Vector3::One() * kPressScale);
    }
    if (engine::Graphic* target = Target()) target->SetMaterial(m_matPress);
}

void ButtonAnim::OnPointerUp(engine::PointerEventData&) {
    // A button disabled while held down gets no reset from here; Update() ends that press.
    if (!CanPress()) return;
    m_bPressing = false;
    SetDefault();
}

void ButtonAnim::SetDefault() {
    if (engine::RectTransform* rt = m_rectTran.get()) {
        if (m_enableOffset) rt->SetAnchoredPosition(m_origin);
        if (m_enableScale) rt->SetLocalScale(engine::Vector3::One());
    }
    if (engine::Graphic* target = Target()) target->SetMaterial(m_matNormal);
}

// Changes only material and label colour; position and scale belong to SetDefault().
void ButtonAnim::SetEnable(bool enabled) {
    if (engine::Graphic* target = Target()) target->SetMaterial(enabled ? m_matNormal : m_matDisable);
    if (engine::Text* label = m_text.get()) label->SetColor(enabled ? m_colorEnable : m_colorDisable);
}

void ButtonAnim::Update() {
    const engine::Button* button = m_button.get();
    if (!started_ || !button) return;
    const bool interactable = button->interactable();
    // The first frame applies the look of the state the button starts in, a button
    // that starts not interactable included.
    if (lookApplied_ && interactable == m_bGray) return;
    lookApplied_ = true;
    // Despite its name, m_bGray holds the interactable value last applied: true means the button
    // is usable.
    m_bGray = interactable;
    if (interactable) {
        SetEnable(true);
        return;
    }
    // Ends a press that OnPointerUp() will now ignore. It has to come before SetEnable(false),
    // because SetDefault() puts the normal material back and would wipe out the grey one.
    if (m_bPressing) {
        m_bPressing = false;
        SetDefault();
    }
    SetEnable(false);
    // A button that starts out not interactable counts as greyed once, on its first applied frame.
    ++greyed_;
    ReportLine();
}

// Reports running totals, for example "pressed 1 time, greyed 2 times", so each new line replaces
// the meaning of the one before.
void ButtonAnim::ReportLine() const {
    auto times = [](int n) { return std::to_string(n) + (n == 1 ? " time" : " times"); };
    engine::RunReport::Summary("buttons",
                               "button '" + name() + "' pressed " + times(presses_) + ", greyed " + times(greyed_));
}

void ButtonAnim::OnDestroy() {
    // The copies go with the component: a graphic still showing one gets its own back.
    if (engine::Graphic* target = Target()) {
        const auto& shown = target->assignedMaterial();
        // A look that failed to load is m_matNormal itself, hence the separate test: in that case
        // there is nothing to put back.
        if (shown && shown != m_matNormal && (shown == m_matPress || shown == m_matDisable))
            target->SetMaterial(m_matNormal);
    }
    m_matPress.reset();
    m_matDisable.reset();
    if (ResManager::HasInstance()) ResManager::Instance()->AUnload(gameObject());
}

// Only the two switches are declared; the button, label and transform are looked up in
// StartRoutine().
void ButtonAnim::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_enableOffset", &ButtonAnim::m_enableOffset);
    f.Add("m_enableScale", &ButtonAnim::m_enableScale);
}

}  // namespace Game
