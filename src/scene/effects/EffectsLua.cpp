/*
 * Exposes the animation, particle and feedback classes and the helpers built on them to Lua, and
 * registers the component and feedback types. BindEffects fills one Lua environment through four
 * Bind functions, while RegisterEffectsTypes touches no Lua state and works on the engine's type
 * registries. Lambdas stand in for member pointers where a call needs a fixed form, a default for
 * an absent argument, or a result in place of an output parameter.
 */
#include "scene/effects/EffectsLua.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Feedback.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/ComponentTypes.h"
#include "lua/AssetStack.h"
#include "scene/effects/AnimaitonKeyFrameEvents.h"
#include "scene/effects/AnimationUtil.h"
#include "scene/effects/FeedbackUtil.h"
#include "scene/effects/ParticleController.h"
#include "scripting/LuaBridge.h"

namespace Common::Utils {

namespace {

using Framework::Lua::LuaEnv;
using Callback = std::function<void()>;

// Binds the legacy clip chain: an event sits in a clip, a clip is played through a state, and an
// animation component holds the states. AnimationEvent is a plain value with a default
// constructor, which scripts fill field by field.
void BindClips(LuaEnv& env) {
    using engine::AnimationClip;
    using engine::AnimationEvent;
    using engine::AnimationState;
    using engine::WrapMode;
    env.Enum<WrapMode>("Engine.WrapMode", {{"Default", WrapMode::Default},
                                           {"Once", WrapMode::Once},
                                           {"Loop", WrapMode::Loop},
                                           {"ClampForever", WrapMode::ClampForever}});
    env.Class<AnimationEvent>("Engine.AnimationEvent")
        .Constructor<>()
        .Field("time", &AnimationEvent::time)
        .Field("functionName", &AnimationEvent::functionName)
        .Field("stringParameter", &AnimationEvent::stringParameter)
        .Field("intParameter", &AnimationEvent::intParameter)
        .Field("floatParameter", &AnimationEvent::floatParameter);
    // The events getter is a lambda that returns by value, so a script that edits the list it got
    // has to assign it back for the clip to change; SetEvents then takes the whole list. AddEvent
    // adds a single event without that round trip.
    env.Class<AnimationClip>("Engine.AnimationClip")
        .Base<engine::Asset>()
        .Static("New",
                [](std::string_view name, float length, std::optional<WrapMode> mode) {
                    return AnimationClip::Create(name, length, mode.value_or(WrapMode::Default));
                })
        .Property("length", &AnimationClip::length, &AnimationClip::SetLength)
        .Field("frameRate", &AnimationClip::frameRate)
        .Field("wrapMode", &AnimationClip::wrapMode)
        .Property("legacy", &AnimationClip::legacy)
        .Property("events", [](const AnimationClip& c) { return c.events(); },
                  [](AnimationClip& c, std::vector<AnimationEvent> events) { c.SetEvents(std::move(events)); })
        .Method("AddEvent", &AnimationClip::AddEvent)
        .Method("SetCurve",
                [](AnimationClip& c, std::string_view path, std::string_view property,
                   std::vector<engine::Vector2> keys) { return c.SetCurve(path, property, std::move(keys)); })
        .Method("ClearCurves", &AnimationClip::ClearCurves)
        .Method("SampleAnimation", &AnimationClip::SampleAnimation);
    // time, normalizedTime, speed, enabled and wrapMode are written through setters, whereas
    // weight goes straight into the field. name, clip and length have no setter here, so scripts
    // can only read them.
    env.Class<AnimationState>("Engine.AnimationState")
        .Base<engine::Object>()
        .Property("name", &AnimationState::name)
        .Property("clip", [](const AnimationState& s) { return s.clip(); })
        .Property("length", &AnimationState::length)
        .Property("time", &AnimationState::time, &AnimationState::SetTime)
        .Property("normalizedTime", &AnimationState::normalizedTime, &AnimationState::SetNormalizedTime)
        .Property("speed", &AnimationState::speed, &AnimationState::SetSpeed)
        .Property("enabled", &AnimationState::enabled, &AnimationState::SetEnabled)
        .Field("weight", &AnimationState::weight)
        .Property("wrapMode", &AnimationState::wrapMode, &AnimationState::SetWrapMode);
    using engine::Animation;
    // Play, Stop and Rewind are each bound twice under one name, once without arguments and once
    // with a clip name; the lambdas settle which C++ call each form makes.
    env.Class<Animation>("Engine.Animation")
        .Base<engine::Behaviour>()
        .Property("clip", [](const Animation& a) { return a.clip(); },
                  [](Animation& a, std::shared_ptr<AnimationClip> c) { a.SetClip(std::move(c)); })
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field("wrapMode", &Animation::wrapMode)
        .Property("isPlaying", [](const Animation& a) { return a.isPlaying(); })
        .Property("states",
                  [](const Animation& a) {
                      // Each read builds a new list of plain pointers: it owns no state, and a
                      // clip added afterwards is missing from a list read earlier.
                      std::vector<AnimationState*> out;
                      for (int i = 0; i < a.stateCount(); ++i) out.push_back(a.stateAt(i));
                      return out;
                  })
        .Method("AddClip", &Animation::AddClip)
        .Method("RemoveClip", &Animation::RemoveClip)
        .Method("GetClipCount", &Animation::GetClipCount)
        .Method("GetState", &Animation::GetState)
        .Method("Play", [](Animation& a) { return a.Play(); })
        .Method("Play", [](Animation& a, std::string_view name) { return a.Play(name); })
        .Method("Stop", [](Animation& a) { a.Stop(); })
        .Method("Stop", [](Animation& a, std::string_view name) { a.Stop(name); })
        .Method("Rewind", [](Animation& a) { a.Rewind(); })
        .Method("Rewind", [](Animation& a, std::string_view name) { a.Rewind(name); })
        .Method("IsPlaying", &Animation::IsPlaying)
        .Method("Sample", &Animation::Sample);
    env.Class<engine::Animator>("Engine.Animator")
        .Base<engine::Behaviour>()
        .Method("AddInteger",
                [](engine::Animator& a, std::string_view name, std::optional<int32_t> value) {
                    // Without a value the parameter is added with 0.
                    a.AddInteger(name, value.value_or(0));
                })
        .Method("HasParameter", &engine::Animator::HasParameter)
        .Method("GetInteger", &engine::Animator::GetInteger)
        .Method("SetInteger", &engine::Animator::SetInteger);
}

// Bursts differ from the other settings, which are plain properties: AddBurst appends without
// looking for an equal entry, so calling it twice with time 0 and count 30 leaves two bursts, and
// ClearBursts empties the list. The playing state and the counters are bound without setters.
void BindParticles(LuaEnv& env) {
    using engine::ParticleSystem;
    using engine::ParticleSystemStopAction;
    using engine::ParticleSystemStopBehavior;
    // Callback is the action ParticleController::AddEndCallback selects; a script that sets
    // stopAction to another value afterwards takes away the stop report its end callbacks depend
    // on.
    env.Enum<ParticleSystemStopAction>("Engine.ParticleSystemStopAction",
                                       {{"None", ParticleSystemStopAction::None},
                                        {"Disable", ParticleSystemStopAction::Disable},
                                        {"Destroy", ParticleSystemStopAction::Destroy},
                                        {"Callback", ParticleSystemStopAction::Callback}});
    env.Enum<ParticleSystemStopBehavior>("Engine.ParticleSystemStopBehavior",
                                         {{"StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear},
                                          {"StopEmitting", ParticleSystemStopBehavior::StopEmitting}});
    // The main and emission modules are flattened onto the system (a module value in
    // Lua would be a copy that writes nowhere).
    env.Class<ParticleSystem>("Engine.ParticleSystem")
        .Base<engine::Behaviour>()
        .Property("duration", [](const ParticleSystem& p) { return p.main.duration; },
                  [](ParticleSystem& p, float v) { p.main.duration = v; })
        .Property("loop", [](const ParticleSystem& p) { return p.main.loop; },
                  [](ParticleSystem& p, bool v) { p.main.loop = v; })
        .Property("startDelay", [](const ParticleSystem& p) { return p.main.startDelay; },
                  [](ParticleSystem& p, float v) { p.main.startDelay = v; })
        .Property("startLifetime", [](const ParticleSystem& p) { return p.main.startLifetime; },
                  [](ParticleSystem& p, float v) { p.main.startLifetime = v; })
        .Property("playOnAwake", [](const ParticleSystem& p) { return p.main.playOnAwake; },
                  [](ParticleSystem& p, bool v) { p.main.playOnAwake = v; })
        .Property("maxParticles", [](const ParticleSystem& p) { return p.main.maxParticles; },
                  [](ParticleSystem& p, int32_t v) { p.main.maxParticles = v; })
        .Property("stopAction", [](const ParticleSystem& p) { return p.main.stopAction; },
                  [](ParticleSystem& p, ParticleSystemStopAction v) { p.main.stopAction = v; })
        .Property("emissionEnabled", [](const ParticleSystem& p) { return p.emission.enabled; },
                  [](ParticleSystem& p, bool v) { p.emission.enabled = v; })
        .Property("rateOverTime", [](const ParticleSystem& p) { return p.emission.rateOverTime; },
                  [](ParticleSystem& p, float v) { p.emission.rateOverTime = v; })
        .Method("AddBurst", [](ParticleSystem& p, float time, int32_t count) { p.emission.bursts.push_back({time, count}); })
        .Method("ClearBursts", [](ParticleSystem& p) { p.emission.bursts.clear(); })
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("isPaused", &ParticleSystem::isPaused)
        .Property("isStopped", &ParticleSystem::isStopped)
        .Property("isEmitting", &ParticleSystem::isEmitting)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Property("time", &ParticleSystem::time)
        .Method("Play", [](ParticleSystem& p, std::optional<bool> children) { p.Play(children.value_or(true)); })
        .Method("Stop",
                [](ParticleSystem& p, std::optional<bool> children, std::optional<ParticleSystemStopBehavior> how) {
                    // Both arguments may be left out: a bare Stop() includes the children and uses
                    // StopEmitting, so clearing the particles already alive has to be asked for
                    // with StopEmittingAndClear or Clear.
                    p.Stop(children.value_or(true), how.value_or(ParticleSystemStopBehavior::StopEmitting));
                })
        .Method("Pause", [](ParticleSystem& p, std::optional<bool> children) { p.Pause(children.value_or(true)); })
        .Method("Clear", [](ParticleSystem& p, std::optional<bool> children) { p.Clear(children.value_or(true)); });
}

// A feedback sound step of `kind` ("Sound" or "FeedbackCustomSound").
engine::FeedbackSound& AddSoundStep(engine::FeedbackPlayer& p, std::string_view kind) {
    // kind is compared by content. Either branch adds the step at once and returns a reference to
    // it, which works for both because FeedbackCustomSound derives from FeedbackSound; the caller
    // then fills in the fields.
    if (kind == engine::FeedbackSound::kKind) return p.Add<engine::FeedbackSound>();
    if (kind == FeedbackCustomSound::kKind) return p.Add<FeedbackCustomSound>();
    // An unknown kind throws before anything is added, so the player's steps stay as they were.
    throw std::runtime_error("AddSoundStep: unknown sound kind '" + std::string(kind) + "'");
}

// Scripts can build a feedback effect step by step with AddSoundStep and AddWaitStep and then run
// it with PlayFeedbacks. Both builders return feedbackCount as it stands after the addition.
void BindFeedbacks(LuaEnv& env) {
    using engine::FeedbackPlayer;
    env.Class<FeedbackPlayer>("Engine.FeedbackPlayer")
        .Base<engine::Behaviour>()
        .Property("isInitialized", &FeedbackPlayer::isInitialized)
        .Property("isPlaying", &FeedbackPlayer::isPlaying)
        .Property("totalDuration", &FeedbackPlayer::totalDuration)
        .Property("feedbackCount", &FeedbackPlayer::feedbackCount)
        .Property("completedCount", &FeedbackPlayer::completedCount)
        .Method("Initialization", &FeedbackPlayer::Initialization)
        .Method("PlayFeedbacks", &FeedbackPlayer::PlayFeedbacks)
        .Method("StopFeedbacks", &FeedbackPlayer::StopFeedbacks)
        .Method("AddSoundStep",
                [](FeedbackPlayer& p, std::string_view kind, engine::AudioClip* clip, std::optional<float> volume,
                   std::optional<float> delay, std::optional<float> duration) {
                    engine::FeedbackSound& s = AddSoundStep(p, kind);
                    // The script hands over a raw pointer, while the step is given a shared_ptr.
                    // weak_from_this().lock() joins the clip's existing ownership and gives null
                    // for a clip that no shared_ptr owns, where shared_from_this would throw.
                    s.clip.clip = clip ? clip->weak_from_this().lock() : nullptr;
                    s.volume = volume.value_or(1.0f);
                    s.initialDelay = delay.value_or(0.0f);
                    s.duration = duration.value_or(0.0f);
                    return p.feedbackCount();
                })
        .Method("AddWaitStep", [](FeedbackPlayer& p, float delay, float duration) {
            // The reference matters: with a plain auto the two assignments would go to a copy and
            // miss the step in the player.
            auto& w = p.Add<engine::FeedbackWait>();
            w.initialDelay = delay;
            w.duration = duration;
            return p.feedbackCount();
        });
}

void BindHelpers(LuaEnv& env) {
    using AU = AnimationUtil;
    // The argument order differs between the forms: Play takes callback, speed and key frame after
    // the clip name, while GotoAndPlay and GotoAndStop take the key frame first and the callback
    // last, with the speed fixed at 1 and 0.
    env.Class<AU>("Common.Utils.AnimationUtil")
        .Static("Play", &AU::Play)
        .Static("GotoAndPlay", &AU::GotoAndPlay)
        .Static("GotoAndStop", &AU::GotoAndStop)
        .Static("AddKeyFrameEvent", &AU::AddKeyFrameEvent)
        .Static("AddKeyFrameEventOnObj", &AU::AddKeyFrameEventOnObj)
        .Static("Reset", &AU::Reset)
        .Static("GetFirstClipName",
                [](engine::Animation* anim) {
                    // The C++ function writes the name to an output parameter, so the lambda
                    // returns both values together: (true, "Open") when the first state is Open,
                    // (false, "") without a state or an animation.
                    std::string name;
                    const bool found = AU::GetFirstClipName(anim, name);
                    return std::make_tuple(found, name);
                })
        .Static("GetAnimationState", &AU::GetAnimationState);
    using KF = AnimaitonKeyFrameEvents;
    // Event2Lua and AddKeyFrameName are the function names AnimationUtil::Play searches a clip's
    // events for. AddEvent is the call Play itself uses to store a callback, so a script that adds
    // one works on the same store.
    env.Class<KF>("AnimaitonKeyFrameEvents")
        .Base<engine::Behaviour>()
        .Field("audioPath", &KF::audioPath)
        .Method("AddEvent", &KF::AddEvent)
        .Method("Event2Lua", &KF::Event2Lua)
        .Method("AddKeyFrameName", &KF::AddKeyFrameName)
        .Method("SetAnimatorAction", &KF::SetAnimatorAction)
        .Method("PlayBGM", &KF::PlayBGM)
        .Method("PlayBGMLoop", &KF::PlayBGMLoop)
        .Method("StopBGM", &KF::StopBGM)
        .Method("PlaySFX", &KF::PlaySFX)
        .Method("PauseTimeline", &KF::PauseTimeline)
        .Method("HasEvent", &KF::HasEvent)
        .Property("hasEventMap", &KF::HasEventMap)
        .Property("eventCount", &KF::EventCount);
    using PC = ParticleController;
    // Reading callback or onSpawn yields a bool, whether the list holds anything, and assigning
    // replaces the entire list. Assigning callback or calling AddEndListener leaves the particle
    // system alone, whereas AddEndCallback, PlayOnce and PlayWithAction also switch its stop
    // action and looping. The Add listeners return an id for the matching Remove, or 0 for an
    // empty callback. _numberOfParticles is read-only to scripts because Update compares the next
    // count with it.
    env.Class<PC>("ParticleController")
        .Base<engine::Behaviour>()
        .Property("callback", [](const PC& c) { return !c.callback.empty(); },
                  [](PC& c, Callback cb) { c.callback.Set(std::move(cb)); })
        .Property("onSpawn", [](const PC& c) { return !c.onSpawn.empty(); },
                  [](PC& c, Callback cb) { c.onSpawn.Set(std::move(cb)); })
        .ReadOnlyField("_numberOfParticles", &PC::_numberOfParticles)
        .Method("AddEndListener", [](PC& c, Callback cb) { return c.callback.Add(std::move(cb)); })
        .Method("RemoveEndListener", [](PC& c, uint64_t id) { c.callback.Remove(id); })
        .Method("AddSpawnListener", [](PC& c, Callback cb) { return c.onSpawn.Add(std::move(cb)); })
        .Method("RemoveSpawnListener", [](PC& c, uint64_t id) { c.onSpawn.Remove(id); })
        .Method("PlayOnce", &PC::PlayOnce)
        .Method("PlayWithAction", &PC::PlayWithAction)
        .Method("StartPlayingParticle", &PC::StartPlayingParticle)
        .Method("DisableParticle", &PC::DisableParticle)
        .Method("AddEndCallback", &PC::AddEndCallback)
        .Method("AddStartCallback", &PC::AddStartCallback)
        .Method("GetLength", &PC::GetLength);
    // Scripts pass the completion event as a name, not as a function; an empty name plays without
    // posting anything.
    env.Class<FeedbackUtil>("Common.Utils.FeedbackUtil")
        .Static("PlayFeedback", &FeedbackUtil::PlayFeedback)
        .Static("StopFeedback", &FeedbackUtil::StopFeedback);
}

}  // namespace

void BindEffects(LuaEnv& env) {
    BindClips(env);
    BindParticles(env);
    BindFeedbacks(env);
    BindHelpers(env);
}

// The engine's animation types go in first, then the two components, then the sound step under
// FeedbackCustomSound::kKind. That constant is also what its kind() returns and what AddSoundStep
// accepts, so changing it changes the name in all three places.
void RegisterEffectsTypes() {
    engine::RegisterAnimComponentTypes();
    engine::ComponentTypes::Register<AnimaitonKeyFrameEvents>();
    engine::ComponentTypes::Register<ParticleController>();
    engine::FeedbackTypes::Register<FeedbackCustomSound>(FeedbackCustomSound::kKind);
}

}  // namespace Common::Utils
