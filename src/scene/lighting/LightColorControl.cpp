/*
 * Drives the lighting from one progress value. setMainLight is the main entry: it stores the
 * progress, notes it for the run's report, updates the materials, then colours either the light or
 * the volume's filter. Both targets sample the same gradient. Start tints the filter from the
 * stored time, so calling it again does not go back to progress 0.
 */
#include "scene/lighting/LightColorControl.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/RunReport.h"
#include "engine/render/RenderAssets.h"

void LightColorControl::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("m_ChangeMats", &LightColorControl::m_ChangeMats);
    f.Add("mainLight", &LightColorControl::mainLight);
    f.Add("mainLightChange", &LightColorControl::mainLightChange);
    f.Add("strong", &LightColorControl::strong);
    f.Add("min_intensity", &LightColorControl::min_intensity);
    f.Add("max_intenxity", &LightColorControl::max_intenxity);
    f.Add("intenxityDis", &LightColorControl::intenxityDis);
    f.Add("globalVolue", &LightColorControl::globalVolue);
    f.Add("IsUseLightControl", &LightColorControl::IsUseLightControl);
}

// Looked up afresh on each call, so a volume set later is picked up without another Start.
engine::ColorAdjustments* LightColorControl::Grading() {
    engine::Volume* volume = globalVolue.get();
    if (!volume || !volume->profile()) return nullptr;
    return volume->profile()->TryGet<engine::ColorAdjustments>();
}

void LightColorControl::Start() {
    if (!globalVolue.get())
        if (engine::GameObject* go = engine::GameObject::Find(kGlobalVolumeName))
            globalVolue = engine::Handle<engine::Volume>(go->GetComponent<engine::Volume>());
    if (engine::ColorAdjustments* grading = Grading()) {
        grading->active = true;
        grading->colorFilter.value = mainLightChange.Evaluate(time);
    }
}

// Without a live main light nothing changes, even in volume mode: time, report and materials stay
// as they were.
void LightColorControl::setMainLight(float progress) {
    engine::Light* light = mainLight.get();
    if (!light || light->IsDestroyPending()) return;
    time = progress;
    // Made once, at the first progress that gets this far, so `first` stays fixed while later
    // calls move only `last`.
    if (!line_) {
        line_ = std::make_shared<ProgressLine>(ProgressLine{gameObject()->name(), progress, progress});
        engine::RunReport::Provide("lighting", [line = line_] {
            return fmt::format("lighting '{}' went from {:.2f} to {:.2f}", line->object, line->first, line->last);
        });
    }
    line_->last = progress;
    for (const auto& m : m_ChangeMats) {
        if (!m) continue;
        if (m->HasProperty("Time")) m->SetFloat("Time", 1 - progress);
        if (m->HasProperty("Time1")) m->SetFloat("Time1", 1 - progress);
    }
    // Only one target is written; the other keeps the colour it last had.
    if (IsUseLightControl) {
        light->color = mainLightChange.Evaluate(progress);
        setLightIntensity(progress);
    } else {
        setGlobalVolume(progress);
    }
}

// Linear in the alpha: with a minimum of 0.5, a maximum of 1.5 and an alpha of 0.25 the intensity
// is 0.5 + 0.25 * 1 = 0.75. The colour keys of `strong` play no part, and `time` is left alone.
void LightColorControl::setLightIntensity(float progress) {
    if (engine::Light* light = mainLight.get())
        light->intensity = min_intensity + strong.Evaluate(progress).a * (max_intenxity - min_intensity);
}

void LightColorControl::setGlobalVolume(float progress) {
    if (engine::ColorAdjustments* grading = Grading()) grading->colorFilter.value = mainLightChange.Evaluate(progress);
}

void LightColorControl::SetShadows(engine::LightShadows shadows) {
    if (engine::Light* light = mainLight.get()) light->shadows = shadows;
}

void LightColorControl::UseNoShadow() {
    SetShadows(engine::LightShadows::None);
}

void LightColorControl::UseSoftShadow() {
    SetShadows(engine::LightShadows::Soft);
}

void LightColorControl::UseHardShadow() {
    SetShadows(engine::LightShadows::Hard);
}
