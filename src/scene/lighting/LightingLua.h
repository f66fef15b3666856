#pragma once
// The Lua face of the lighting, material and line helpers: LightColorControl,
// Common.Utils.MaterialUtil, AnimatableBrightness, LineRendererCircle, Rotate,
// GlintEffect, and the engine classes they use (Engine.Light, Engine.Gradient,
// Engine.Volume, Engine.VolumeProfile, Engine.ColorAdjustments; Engine.Color.RGBToHSV
// and HSVToRGB). RegisterSceneLua runs it.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindLighting(Framework::Lua::LuaEnv& env);
// Makes the component types known to object trees.
void RegisterLightingTypes();

}  // namespace Common::Utils
