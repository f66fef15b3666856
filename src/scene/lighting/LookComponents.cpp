/*
 * Changes how objects look from frame to frame: shader values on an image's material, a steady
 * turn, and a pulsing emission colour. The first enable of a component does its setup, and later
 * enables skip it. The glint runs as a coroutine over a cached list of materials. It reads hue,
 * saturation and brightness span from members that validation can refresh while it runs.
 */
#include "scene/lighting/LookComponents.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Gradient.h"
#include "engine/ui/Image.h"

// ---- AnimatableBrightness ------------------------------------------------------------------

void AnimatableBrightness::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("intensity", &AnimatableBrightness::intensity);
    f.Add("brightness", &AnimatableBrightness::brightness);
}

void AnimatableBrightness::Apply() {
    auto* image = GetComponent<engine::Image>();
    if (!image) return;
    // Once an image has its own material this is skipped, so the per-frame calls do not copy
    // again. The dereference below relies on it.
    if (!image->assignedMaterial()) image->SetMaterial(engine::Material::Copy(*image->material()));
    engine::Material& m = *image->assignedMaterial();
    m.SetFloat("_Value", intensity);
    m.SetFloat("_Brightness", brightness);
}

void AnimatableBrightness::OnEnable() {
    if (enabledOnce_) return;
    enabledOnce_ = true;
    Apply();
}

// ---- Rotate --------------------------------------------------------------------------------

void Rotate::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("angle", &Rotate::angle);
}

void Rotate::OnEnable() {
    if (enabledOnce_) return;
    enabledOnce_ = true;
    // The turn starts from the pose the object has now, so a value loaded into `angle` is replaced
    // here.
    angle = transform()->eulerAngles();
}

void Rotate::Update() {
    // Scaled by frame time, so speed does not depend on frame rate: a 0.02 s frame adds 2 degrees,
    // a full turn takes 3.6 s.
    angle.y += kDegreesPerSecond * engine::Time::deltaTime();
    transform()->SetEulerAngles(angle);
}

// ---- GlintEffect ---------------------------------------------------------------------------

void GlintEffect::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("color", &GlintEffect::color);
    f.Add("minBrightness", &GlintEffect::minBrightness);
    f.Add("maxBrightness", &GlintEffect::maxBrightness);
    f.Add("rate", &GlintEffect::rate);
    f.Add("_autoStart", &GlintEffect::_autoStart);
    f.Add("_keyword", &GlintEffect::_keyword);
    f.Add("_colorName", &GlintEffect::_colorName);
}

void GlintEffect::OnEnable() {
    if (enabledOnce_) return;
    enabledOnce_ = true;
    ResetMaterials();
    if (_autoStart) StartGlinting();
}

void GlintEffect::ResetMaterials() {
    auto* r = GetComponent<engine::Renderer>();
    if (!r) return;
    _renderer = engine::Handle<engine::Renderer>(r);
    _materials = r->materials();
}

void GlintEffect::StartGlinting() {
    // Materials are fetched when none are cached. After the renderer gets other materials,
    // ResetMaterials has to be called to pick them up.
    if (_materials.empty()) ResetMaterials();
    for (const auto& m : _materials)
        if (m) m->EnableKeyword(_keyword);
    // A pulse still running is stopped first, so that two never write the same colour property.
    if (_glinting.IsRunning()) StopCoroutine(_glinting);
    _glinting = StartCoroutine(Pulse());
}

void GlintEffect::StopGlinting() {
    if (_materials.empty()) ResetMaterials();
    // A value of 0 gives black whatever the hue and saturation.
    const engine::Color black = engine::HSVToRGB(_h, _s, 0);
    for (const auto& m : _materials) {
        if (!m) continue;
        m->SetColor(_colorName, black);
        m->DisableKeyword(_keyword);
    }
    if (_glinting.IsRunning()) StopCoroutine(_glinting);
    _glinting = {};
}

engine::Routine GlintEffect::Pulse() {
    engine::RGBToHSV(color, _h, _s, _v);
    // The brightness of `color` itself is dropped; the pulse takes just its hue and saturation and
    // starts at the minimum.
    _v = minBrightness;
    _deltaBrightness = maxBrightness - minBrightness;
    bool rising = true;
    while (true) {
        const float step = _deltaBrightness * engine::Time::deltaTime() * rate;
        if (rising) {
            _v += step;
            // The direction is decided before the clamp below. On the clamped value this test
            // would stay true and the pulse would stick at the maximum.
            rising = _v <= maxBrightness;
        } else {
            _v -= step;
            rising = _v <= minBrightness;
        }
        _v = engine::math::Clamp(_v, minBrightness, maxBrightness);
        const engine::Color c = engine::HSVToRGB(_h, _s, _v);
        for (const auto& m : _materials)
            if (m) m->SetColor(_colorName, c);
        co_await engine::NextFrame();
    }
}

void GlintEffect::OnValidate() {
    if (minBrightness < 0 || minBrightness > 1) {
        minBrightness = 0.0f;
        engine::Log::Error("最低亮度超出取值范围[0, 1]，已重置为0。");
    }
    if (maxBrightness < 0 || maxBrightness > 1) {
        maxBrightness = 1.0f;
        engine::Log::Error("最高亮度超出取值范围[0, 1]，已重置为1。");
    }
    // Runs after the range checks, on values already in [0, 1]: 0.8 and 0.3 pass those but are
    // reset to 0 and 1 here.
    if (minBrightness >= maxBrightness) {
        minBrightness = 0.0f;
        maxBrightness = 1.0f;
        engine::Log::Error("最低亮度[MinBrightness]必须低于最高亮度[MaxBrightness]，已分别重置为0/1！");
    }
    if (rate < 0.2f || rate > 30) {
        rate = 1.0f;
        engine::Log::Error("闪烁频率超出取值范围[0.2, 30.0]，已重置为1.0。");
    }
    _deltaBrightness = maxBrightness - minBrightness;
    // The brightness goes to a local, so a running pulse keeps its current level in `_v`.
    float v = 0;
    engine::RGBToHSV(color, _h, _s, v);
}
