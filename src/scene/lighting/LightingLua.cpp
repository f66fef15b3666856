/*
 * Describes the lighting components and the engine classes they use to a Lua environment, and
 * registers the component types for object trees. BindLighting binds the engine side first and the
 * helpers after it; RegisterLightingTypes is a separate step that takes no environment. Plain
 * members are bound as fields, while several properties run code on a write, such as a validation
 * or a request for a new mesh.
 */
#include "scene/lighting/LightingLua.h"

#include <optional>
#include <tuple>
#include <vector>

#include "engine/core/ComponentTypes.h"
#include "engine/render/Gradient.h"
#include "engine/render/Light.h"
#include "engine/render/Volume.h"
#include "lua/AssetStack.h"
#include "scene/lighting/LightColorControl.h"
#include "scene/lighting/LineRendererCircle.h"
#include "scene/lighting/LookComponents.h"
#include "scene/lighting/MaterialUtil.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

namespace {

using Framework::Lua::LuaEnv;
using engine::Color;

// Engine types get names under "Engine."; the components in BindHelpers are bound by their bare
// class names, and MaterialUtil under "Common.Utils.".
void BindEngineLighting(LuaEnv& env) {
    using engine::Light;
    using engine::LightShadows;
    using engine::LightType;
    env.Enum<LightShadows>("Engine.LightShadows",
                           {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
    env.Enum<LightType>("Engine.LightType", {{"Spot", LightType::Spot},
                                             {"Directional", LightType::Directional},
                                             {"Point", LightType::Point},
                                             {"Area", LightType::Area}});
    // These fields are the same ones LightColorControl drives: with light control on, a colour or
    // intensity written by a script lasts only until the next setMainLight, and a shadow mode
    // until the next of the Use...Shadow calls.
    env.Class<Light>("Engine.Light")
        .Base<engine::Behaviour>()
        .Field("type", &Light::type)
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("shadows", &Light::shadows)
        .Field("shadowStrength", &Light::shadowStrength)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle);
    using engine::Gradient;
    // The key lists are not exposed themselves. A script rebuilds a gradient with ClearKeys and
    // then one Add call per key, and can check the result through the two counts.
    env.Class<Gradient>("Engine.Gradient")
        .Constructor<>()
        .Method("Evaluate", &Gradient::Evaluate)
        .Method("ClearKeys",
                [](Gradient& g) {
                    // Both lists go together, so no old alpha key is left to mix with new colour
                    // keys; the mode stays as it was.
                    g.colorKeys.clear();
                    g.alphaKeys.clear();
                })
        .Method("AddColorKey", [](Gradient& g, Color c, float time) { g.colorKeys.push_back({c, time}); })
        .Method("AddAlphaKey", [](Gradient& g, float alpha, float time) { g.alphaKeys.push_back({alpha, time}); })
        .Property("colorKeyCount", [](const Gradient& g) { return static_cast<int>(g.colorKeys.size()); })
        .Property("alphaKeyCount", [](const Gradient& g) { return static_cast<int>(g.alphaKeys.size()); })
        .Property("mode", [](const Gradient& g) { return g.mode; },
                  [](Gradient& g, engine::GradientMode m) { g.mode = m; });
    env.Enum<engine::GradientMode>("Engine.GradientMode",
                                   {{"Blend", engine::GradientMode::Blend}, {"Fixed", engine::GradientMode::Fixed}});
    // Only the two conversions are bound here, as statics that need no colour object to be called
    // on.
    env.Class<Color>("Engine.Color")
        .Static("RGBToHSV",
                [](Color c) {
                    float h = 0, s = 0, v = 0;
                    // The results come back through reference parameters; the tuple gathers them
                    // into one return value.
                    engine::RGBToHSV(c, h, s, v);
                    return std::make_tuple(h, s, v);
                })
        .Static("HSVToRGB", [](float h, float s, float v, std::optional<bool> hdr) {
            // Scripts may leave `hdr` out, which counts as true.
            return engine::HSVToRGB(h, s, v, hdr.value_or(true));
        });
    using engine::ColorAdjustments;
    // The colour filter's value and its override flag are separate properties: writing colorFilter
    // leaves the flag as it is, so a script that wants both changed must set both. The four float
    // settings are written through Override instead and have no flag property here.
    env.Class<ColorAdjustments>("Engine.ColorAdjustments")
        .Base<engine::Object>()
        .Field("active", &ColorAdjustments::active)
        .Property("colorFilter", [](const ColorAdjustments& c) { return c.colorFilter.value; },
                  [](ColorAdjustments& c, Color v) { c.colorFilter.value = v; })
        .Property("colorFilterOverride", [](const ColorAdjustments& c) { return c.colorFilter.overrideState; },
                  [](ColorAdjustments& c, bool v) { c.colorFilter.overrideState = v; })
        .Property("postExposure", [](const ColorAdjustments& c) { return c.postExposure.value; },
                  [](ColorAdjustments& c, float v) { c.postExposure.Override(v); })
        .Property("contrast", [](const ColorAdjustments& c) { return c.contrast.value; },
                  [](ColorAdjustments& c, float v) { c.contrast.Override(v); })
        .Property("hueShift", [](const ColorAdjustments& c) { return c.hueShift.value; },
                  [](ColorAdjustments& c, float v) { c.hueShift.Override(v); })
        .Property("saturation", [](const ColorAdjustments& c) { return c.saturation.value; },
                  [](ColorAdjustments& c, float v) { c.saturation.Override(v); });
    using engine::VolumeProfile;
    // New without a name gives a profile called "Profile". AddColorAdjustments returns the address
    // of what Add refers to; returning it plainly would make the lambda copy the object, and
    // script changes would then miss the profile.
    env.Class<VolumeProfile>("Engine.VolumeProfile")
        .Base<engine::Asset>()
        .Static("New", [](std::optional<std::string_view> name) { return VolumeProfile::Create(name.value_or("Profile")); })
        .Method("TryGetColorAdjustments", [](VolumeProfile& p) { return p.TryGet<ColorAdjustments>(); })
        .Method("AddColorAdjustments", [](VolumeProfile& p) { return &p.Add<ColorAdjustments>(); })
        .Method("RemoveColorAdjustments", [](VolumeProfile& p) { p.Remove<ColorAdjustments>(); });
    using engine::Volume;
    // sharedProfile reads and replaces the stored member directly. profile is read-only and goes
    // through the same call as LightColorControl's grading, so scripts that use it reach the
    // adjustments that setGlobalVolume tints.
    env.Class<Volume>("Engine.Volume")
        .Base<engine::Behaviour>()
        .Field("isGlobal", &Volume::isGlobal)
        .Field("weight", &Volume::weight)
        .Field("priority", &Volume::priority)
        .Property("sharedProfile", [](const Volume& v) { return v.sharedProfile; },
                  [](Volume& v, std::shared_ptr<VolumeProfile> p) { v.sharedProfile = std::move(p); })
        .Property("profile", [](Volume& v) { return v.profile(); });
}

void BindHelpers(LuaEnv& env) {
    using LC = LightColorControl;
    // m_ChangeMats is read as a copy of the list: adding to or removing from what was read does
    // not alter the component until the list is assigned back. The materials in it are shared, so
    // changing one of them takes effect directly. `time` is read-only because setMainLight must
    // move it together with the lights and materials.
    env.Class<LC>("LightColorControl")
        .Base<engine::Behaviour>()
        .Property("m_ChangeMats", [](const LC& l) { return l.m_ChangeMats; },
                  [](LC& l, std::vector<std::shared_ptr<engine::Material>> m) { l.m_ChangeMats = std::move(m); })
        .Field("mainLight", &LC::mainLight)
        .Field("mainLightChange", &LC::mainLightChange)
        .Field("strong", &LC::strong)
        .Field("min_intensity", &LC::min_intensity)
        .Field("max_intenxity", &LC::max_intenxity)
        .Field("intenxityDis", &LC::intenxityDis)
        .Field("globalVolue", &LC::globalVolue)
        .Field("IsUseLightControl", &LC::IsUseLightControl)
        .ReadOnlyField("time", &LC::time)
        .Method("Start", &LC::Start)
        .Method("setMainLight", &LC::setMainLight)
        .Method("setLightIntensity", &LC::setLightIntensity)
        .Method("setGlobalVolume", &LC::setGlobalVolume)
        .Method("UseNoShadow", &LC::UseNoShadow)
        .Method("UseSoftShadow", &LC::UseSoftShadow)
        .Method("UseHardShadow", &LC::UseHardShadow)
        .Method("UseDefaultShadow", &LC::UseDefaultShadow);
    // Statics only, with no base and no constructor, so scripts call these on the class itself.
    env.Class<MaterialUtil>("Common.Utils.MaterialUtil")
        .Static("GetRendererPropertyBlock", &MaterialUtil::GetRendererPropertyBlock)
        .Static("SetRendererPropertyColor", &MaterialUtil::SetRendererPropertyColor)
        .Static("SetRendererPropertyTexture", &MaterialUtil::SetRendererPropertyTexture)
        .Static("SetRendererPropertySprite", &MaterialUtil::SetRendererPropertySprite);
    env.Class<AnimatableBrightness>("AnimatableBrightness")
        .Base<engine::Behaviour>()
        .Field("intensity", &AnimatableBrightness::intensity)
        .Field("brightness", &AnimatableBrightness::brightness);
    env.Class<Rotate>("Rotate").Base<engine::Behaviour>().Field("angle", &Rotate::angle);
    using LR = LineRendererCircle;
    // FillAmount and texture are written through their setters, which mark the vertices dirty so
    // that the mesh is made again. The counts come from the built mesh, with three indices to a
    // triangle: a ring of 60 slices has 240 vertices and 360 indices, thus 120 triangles.
    env.Class<LR>("LineRendererCircle")
        .Base<engine::Graphic>()
        .Property("FillAmount", &LR::FillAmount, &LR::SetFillAmount)
        .Property("texture", [](const LR& l) { return l.texture(); },
                  [](LR& l, std::shared_ptr<engine::Texture2D> t) { l.SetTexture(std::move(t)); })
        .Property("mainTexture", [](const LR& l) { return l.mainTexture(); })
        .Field("fill", &LR::fill)
        .Field("thickness", &LR::thickness)
        .Field("segments", &LR::segments)
        .Property("vertexCount", [](LR& l) { return static_cast<int>(l.mesh().vertices.size()); })
        .Property("triangleCount", [](LR& l) { return static_cast<int>(l.mesh().indices.size() / 3); });
    using GE = GlintEffect;
    // Written values go through the editor checks (out-of-range values are reset).
    auto checked = [](float GE::*field) {
        // Builds the setter for one float member. `field` is captured by value, as the outer call
        // has ended long before a script writes. The value is stored first because OnValidate
        // takes no argument and looks at the members.
        return [field](GE& g, float v) {
            g.*field = v;
            g.OnValidate();
        };
    };
    // The glint state is read-only to scripts: isGlinting and _v have no setter, and StartGlinting
    // and StopGlinting are the way to change it.
    env.Class<GE>("GlintEffect")
        .Base<engine::Behaviour>()
        .Property("color", [](const GE& g) { return g.color; },
                  [](GE& g, Color c) {
                      // The same store-then-check order, written out because `checked` takes only
                      // float members.
                      g.color = c;
                      g.OnValidate();
                  })
        .Property("minBrightness", [](const GE& g) { return g.minBrightness; }, checked(&GE::minBrightness))
        .Property("maxBrightness", [](const GE& g) { return g.maxBrightness; }, checked(&GE::maxBrightness))
        .Property("rate", [](const GE& g) { return g.rate; }, checked(&GE::rate))
        .Property("isGlinting", &GE::isGlinting)
        .ReadOnlyField("_v", &GE::_v)
        .Method("StartGlinting", &GE::StartGlinting)
        .Method("StopGlinting", &GE::StopGlinting)
        .Method("ResetMaterials", &GE::ResetMaterials);
}

}  // namespace

// The helpers have members of types bound by the first call, such as Light, Gradient and Volume.
void BindLighting(LuaEnv& env) {
    BindEngineLighting(env);
    BindHelpers(env);
}

// A new component of this group needs a line here as well as a binding above: the binding serves
// scripts, this list serves object trees. MaterialUtil is not in it, being used only through
// statics.
void RegisterLightingTypes() {
    engine::ComponentTypes::Register<LightColorControl>();
    engine::ComponentTypes::Register<AnimatableBrightness>();
    engine::ComponentTypes::Register<Rotate>();
    engine::ComponentTypes::Register<GlintEffect>();
    engine::ComponentTypes::Register<LineRendererCircle>();
}

}  // namespace Common::Utils
