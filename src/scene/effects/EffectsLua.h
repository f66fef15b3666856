#pragma once
// The Lua face of the animation and effect helpers: Common.Utils.AnimationUtil,
// AnimaitonKeyFrameEvents, ParticleController, Common.Utils.FeedbackUtil, and the
// engine classes they work on (Engine.Animation, Engine.AnimationClip,
// Engine.AnimationState, Engine.AnimationEvent, Engine.Animator, Engine.ParticleSystem,
// Engine.FeedbackPlayer). RegisterSceneLua runs it.
namespace Framework::Lua {
class LuaEnv;
}

namespace Common::Utils {

void BindEffects(Framework::Lua::LuaEnv& env);
// The component types (the engine's anim module's and AnimaitonKeyFrameEvents,
// ParticleController) and the feedback step "FeedbackCustomSound".
void RegisterEffectsTypes();

}  // namespace Common::Utils
