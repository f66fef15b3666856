#pragma once
// LightColorControl: the day-night cycle. Scripts pass a progress from 0 to 1;
// the behaviour colours the main light (or, without light control, the colour
// filter of the global post-processing volume) from `mainLightChange`, sets the
// light's intensity from the alpha of `strong` between `min_intensity` and
// `max_intenxity`, and feeds 1 - progress to the float properties "Time" and
// "Time1" of the listed materials that have them. It also switches the main light's
// shadows.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Gradient.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Volume.h"

class LightColorControl : public engine::Behaviour {
    STOREY_COMPONENT(LightColorControl)

  public:
    static constexpr const char* kGlobalVolumeName = "Global Volume";

    std::vector<std::shared_ptr<engine::Material>> m_ChangeMats;
    engine::Handle<engine::Light> mainLight;
    engine::Gradient mainLightChange;
    engine::Gradient strong;
    float min_intensity = 0;
    float max_intenxity = 0;
    float intenxityDis = 0;  // kept for the scene data; not used
    engine::Handle<engine::Volume> globalVolue;
    bool IsUseLightControl = false;
    float time = 0;

    // The start-up step (before the first update; scripts may call it again): finds the
    // object "Global Volume" when no volume is set, switches its colour adjustments on
    // and sets their colour filter to mainLightChange at `time`.
    void Start() override;
    void setMainLight(float progress);
    void setLightIntensity(float progress);
    void setGlobalVolume(float progress);
    void UseNoShadow();
    void UseSoftShadow();
    void UseHardShadow();
    void UseDefaultShadow() { UseSoftShadow(); }

    // Fields: the ones above but `time`.
    static void DeclareFields(engine::FieldList& f);

  private:
    // The first and the last progress set, for the run's summary line; the report holds
    // it too, so the line stays after the behaviour is gone.
    struct ProgressLine {
        std::string object;
        float first = 0;
        float last = 0;
    };
    std::shared_ptr<ProgressLine> line_;
    // The colour adjustments of the volume's own profile, or null.
    engine::ColorAdjustments* Grading();
    void SetShadows(engine::LightShadows shadows);
};
