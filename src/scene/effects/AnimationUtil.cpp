/*
 * Plays a legacy clip from a named key frame at a given speed and runs a callback through an entry
 * on the animated object. Clip and callback are linked by a string key: the clip carries an event
 * with that key, and the receiver component finds the callback by it. Play sets up both ends,
 * while AddKeyFrameEvent and AddKeyFrameEventOnObj fill only the receiver's side.
 */
#include "scene/effects/AnimationUtil.h"

#include <string>

#include "engine/core/Log.h"
#include "scene/effects/AnimaitonKeyFrameEvents.h"

namespace Common::Utils {

namespace {

bool Usable(const engine::Animation* anim) {
    return anim && !anim->IsDestroyPending();
}

AnimaitonKeyFrameEvents* Receiver(engine::GameObject* go) {
    if (auto* r = go->GetComponent<AnimaitonKeyFrameEvents>()) return r;
    return go->AddComponent<AnimaitonKeyFrameEvents>();
}

void MissingClip(std::string_view name) {
    engine::Log::Format(engine::LogLevel::Error, "Animation {0} not exist!", name);
}

}  // namespace

void AnimationUtil::Play(engine::Animation* anim, std::string_view name, Callback cb, float speed,
                         std::string_view keyFrameName) {
    if (!Usable(anim)) return;
    engine::AnimationState* state = anim->GetState(name);
    if (!state) {
        MissingClip(name);
        return;
    }
    // The key depends on the direction, so one clip can hold both events: for "Open", speed 1
    // gives Open_anim_end_callback, while 0 and -1 give Open_anim_start_callback.
    const std::string key = std::string(name) + (speed > 0 ? kEndCallbackSuffix : kStartCallbackSuffix);
    const std::shared_ptr<engine::AnimationClip> clip = state->clip();
    float startTime = 0;
    bool hasEndEvent = false;
    if (clip) {
        for (const engine::AnimationEvent& e : clip->events()) {
            if (e.functionName == "AddKeyFrameName" && e.stringParameter == keyFrameName) startTime = e.time;
            if (e.functionName == "Event2Lua" && e.stringParameter == key) hasEndEvent = true;
        }
    }
    state->SetSpeed(speed);
    state->SetTime(startTime);
    anim->Play(name);
    // A clip that already carries the event can fire it on a play without a callback too, so the
    // object still gets a receiver to take it.
    if (!hasEndEvent && !cb) return;
    AnimaitonKeyFrameEvents* receiver = Receiver(anim->gameObject());
    if (!cb) return;
    if (!hasEndEvent && clip)
        clip->AddEvent({.time = speed > 0 ? clip->length() : 0.0f, .functionName = "Event2Lua", .stringParameter = key});
    receiver->AddEvent(key, std::move(cb));
}

void AnimationUtil::AddKeyFrameEvent(engine::Animation* anim, std::string_view key, Callback cb) {
    if (!cb || !Usable(anim) || key.empty()) {
        engine::Log::Error("AddKeyFrameEvent every parms canot be nil!");
        return;
    }
    Receiver(anim->gameObject())->AddEvent(key, std::move(cb));
}

void AnimationUtil::AddKeyFrameEventOnObj(engine::GameObject* obj, std::string_view key, Callback cb) {
    if (!obj || obj->IsDestroyPending() || key.empty()) {
        engine::Log::Error("AddKeyFrameEvent every parms canot be nil!");
        return;
    }
    Receiver(obj)->AddEvent(key, std::move(cb));
}

void AnimationUtil::Reset(engine::Animation* anim, std::string_view name) {
    if (!Usable(anim)) return;
    engine::AnimationState* state = anim->GetState(name);
    if (!state) {
        MissingClip(name);
        return;
    }
    // The time is set before sampling so that the pose shown is the one at 0. The state is enabled
    // just for the Sample call; left on, it would keep playing.
    state->SetTime(0);
    state->SetEnabled(true);  // sampled with the others that play
    anim->Sample();
    state->SetEnabled(false);
}

bool AnimationUtil::GetFirstClipName(engine::Animation* anim, std::string& name) {
    engine::AnimationState* first = Usable(anim) ? anim->stateAt(0) : nullptr;
    // name is overwritten in both cases, so a caller never reads an old value after false.
    name = first ? first->name() : std::string();
    return first != nullptr;
}

engine::AnimationState* AnimationUtil::GetAnimationState(engine::Animation* anim, std::string_view name) {
    return Usable(anim) ? anim->GetState(name) : nullptr;
}

}  // namespace Common::Utils
