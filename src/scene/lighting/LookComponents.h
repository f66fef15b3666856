#pragma once
// Small components for the look of the building:
//
//   AnimatableBrightness  pushes `intensity` ("_Value") and `brightness` ("_Brightness")
//                         into the material of the image on its object, when first
//                         enabled and every frame (an animation of the two fields drives
//                         the shader). An image without a material of its own gets a copy
//                         of the default one first, so the shared default stays as it is.
//   Rotate                spins its object about the vertical axis, 100 degrees a second.
//   GlintEffect           makes the emission of its renderer's materials pulse between two
//                         brightness levels (highlighting a selectable object).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

class AnimatableBrightness : public engine::Behaviour {
    STOREY_COMPONENT(AnimatableBrightness)

  public:
    float intensity = 0;
    float brightness = 1;
    // Sets the two properties now.
    void Apply();
    // Fields: "intensity", "brightness".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void Update() override { Apply(); }

  private:
    bool enabledOnce_ = false;
};

class Rotate : public engine::Behaviour {
    STOREY_COMPONENT(Rotate)

  public:
    static constexpr float kDegreesPerSecond = 100;
    engine::Vector3 angle;
    // Fields: "angle".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    bool enabledOnce_ = false;
};

class GlintEffect : public engine::Behaviour {
    STOREY_COMPONENT(GlintEffect)

  public:
    engine::Color color = engine::Color::White();
    float minBrightness = 0.5f;
    float maxBrightness = 0.7f;
    float rate = 1;  // a full rise or fall takes 1 / rate seconds
    bool _autoStart = false;
    float _h = 0, _s = 0, _v = 0;
    float _deltaBrightness = 0;
    engine::Handle<engine::Renderer> _renderer;
    std::vector<std::shared_ptr<engine::Material>> _materials;
    std::string _keyword = "_EMISSION";
    std::string _colorName = "_EmissionColor";

    void StartGlinting();
    void StopGlinting();
    // Takes the renderer's materials again (its own copies).
    void ResetMaterials();
    bool isGlinting() const { return !_glinting.IsDone(); }
    // The checks of edited values: out-of-range brightness and rate are reset (with an
    // error each), then the derived values are taken again.
    void OnValidate();

    // Fields: "color", "minBrightness", "maxBrightness", "rate", "_autoStart",
    // "_keyword", "_colorName".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;

  private:
    engine::Routine Pulse();
    engine::RoutineHandle _glinting;
    bool enabledOnce_ = false;
};
