#pragma once
// ButtonAnim: press feedback for a button. While the button is pressed it moves by
// (+2, -2) and shrinks to 0.95 (each switchable) and its target graphic draws with the
// pressed material; while it is not interactable the graphic draws with the disabled
// material and the label turns grey (a grey of the label's own brightness).
//
// The pressed and disabled looks are content: "Assets/Res/Material/UI_Multiply.mat"
// (tinted to 0.78 grey) and "Assets/Res/Material/UI_Gray.mat", each loaded and copied
// when the button starts. A look that does not load falls back to the graphic's own
// material, which is never tinted; the copies go with the component.
//
//   auto* anim = buttonGo->AddComponent<Game::ButtonAnim>();   // beside a Button
//   anim->SetEnableScale(true);
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Game {

class ButtonAnim : public engine::Behaviour, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
    STOREY_COMPONENT(ButtonAnim)

  public:
    static constexpr const char* kPressMaterial = "Assets/Res/Material/UI_Multiply.mat";
    static constexpr const char* kGrayMaterial = "Assets/Res/Material/UI_Gray.mat";
    static constexpr engine::Color kPressTint{0.78f, 0.78f, 0.78f, 1.0f};

    bool EnableOffset() const { return m_enableOffset; }
    void SetEnableOffset(bool value) { m_enableOffset = value; }
    bool EnableScale() const { return m_enableScale; }
    void SetEnableScale(bool value) { m_enableScale = value; }

    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    // The label's colours: as it is, and a grey of the same brightness.
    void InitColors();
    // Back to the origin, scale 1 and the normal material.
    void SetDefault();
    // The normal or the disabled look.
    void SetEnable(bool enabled);

    engine::Color colorEnable() const { return m_colorEnable; }
    engine::Color colorDisable() const { return m_colorDisable; }
    const std::shared_ptr<engine::Material>& matNormal() const { return m_matNormal; }
    const std::shared_ptr<engine::Material>& matPress() const { return m_matPress; }
    const std::shared_ptr<engine::Material>& matDisable() const { return m_matDisable; }
    bool pressing() const { return m_bPressing; }
    // The rest of the state scripts may read (changed only by the behaviour).
    engine::Vector2 origin() const { return m_origin; }
    bool gray() const { return m_bGray; }
    engine::Button* button() const { return m_button.get(); }
    engine::Text* label() const { return m_text.get(); }
    engine::RectTransform* rectTran() const { return m_rectTran.get(); }
    // Both looks have been asked for (loaded or fallen back).
    bool materialsReady() const { return materialsReady_; }

    // Fields: "m_enableOffset", "m_enableScale".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Routine StartRoutine();
    engine::Routine InitMaterials();
    engine::Graphic* Target() const;
    bool CanPress() const;
    void ReportLine() const;

    bool m_enableOffset = false;
    bool m_enableScale = false;
    engine::Vector2 m_origin;
    std::shared_ptr<engine::Material> m_matNormal;
    std::shared_ptr<engine::Material> m_matPress;
    std::shared_ptr<engine::Material> m_matDisable;
    engine::Color m_colorEnable = engine::Color::White();
    engine::Color m_colorDisable = engine::Color::White();
    engine::Handle<engine::Button> m_button;
    engine::Handle<engine::Text> m_text;
    engine::Handle<engine::RectTransform> m_rectTran;
    bool m_bPressing = false;
    bool m_bGray = false;
    bool started_ = false;
    bool lookApplied_ = false;
    bool materialsReady_ = false;
    // Presses and turns to the disabled look, for the run's summary line.
    int presses_ = 0;
    int greyed_ = 0;
};

}  // namespace Game
