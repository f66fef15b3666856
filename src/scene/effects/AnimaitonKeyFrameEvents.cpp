/*
 * Turns animation key frames into callbacks, script events, sounds and timeline pauses.
 * OnAnimationEvent picks the operation by name, and Event2Lua tries the one-shot callback map
 * before it turns to the Lua host. The map exists only while it holds entries, so each method
 * tests the pointer first. Sounds and timeline audio go through the shared AudioManager and are
 * skipped when there is none.
 */
#include "scene/effects/AnimaitonKeyFrameEvents.h"

#include <vector>

#include "common/CoroutineController.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Timeline.h"
#include "lua/LuaManager.h"
#include "scene/audio/AudioManager.h"
#include "scripting/LuaBridge.h"

using Common::Utils::AudioManager;

namespace {

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty key gives one empty part. The
// result therefore has at least one element, which Event2Lua relies on when it calls front().
std::vector<std::string> SplitAtCommas(std::string_view key) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const size_t comma = key.find(',', from);
        parts.emplace_back(key.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return parts;
}

}  // namespace

void AnimaitonKeyFrameEvents::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("audioPath", &AnimaitonKeyFrameEvents::audioPath);
}

void AnimaitonKeyFrameEvents::AddEvent(std::string_view key, Callback cb) {
    // Removing a key when there is no map needs no work, and returning here avoids creating a map
    // just to drop it.
    if (!cb && !luaEventHander) return;
    if (!luaEventHander) luaEventHander = std::make_unique<CallbackMap>();
    // The old entry is erased first because emplace leaves an existing key untouched.
    if (auto it = luaEventHander->find(key); it != luaEventHander->end()) luaEventHander->erase(it);
    if (cb) luaEventHander->emplace(std::string(key), std::move(cb));
    if (luaEventHander->empty()) luaEventHander.reset();
}

bool AnimaitonKeyFrameEvents::HasEvent(std::string_view key) const {
    return luaEventHander && luaEventHander->find(key) != luaEventHander->end();
}

// Static and taking the callback by value: it lives in the routine's own frame across the wait,
// and no member of the component is used after resuming.
engine::Routine AnimaitonKeyFrameEvents::WaitPlay(Callback cb) {
    co_await engine::NextFrame();
    if (cb) cb();
}

void AnimaitonKeyFrameEvents::Event2Lua(std::string_view key) {
    if (luaEventHander) {
        if (auto it = luaEventHander->find(key); it != luaEventHander->end()) {
            // The routine keeps its own copy: the entry goes now, the call comes a frame later.
            Callback cb = std::move(it->second);
            // Erased before the callback runs, so a callback that registers the same key again
            // creates a new entry that stays for the next key frame.
            luaEventHander->erase(it);
            if (luaEventHander->empty()) luaEventHander.reset();
            if (auto* runner = Common::Utils::CoroutineController::Instance())
                runner->StartCoroutine(WaitPlay(std::move(cb)));
            // A key with a registered callback is not posted to the scripts as well.
            return;
        }
    }
    LuaManager* host = LuaManager::InstanceIfExists();
    Framework::Lua::LuaEnv* env = host ? host->LuaEnv() : nullptr;
    if (!env) return;
    std::vector<std::string> parts = SplitAtCommas(key);
    lua_State* L = env->state();
    Framework::Lua::PushValue(L, parts);
    // The table is built from the top of the stack, so the pop has to come after it.
    Framework::Lua::LuaTable array(L, -1);
    lua_pop(L, 1);
    // A failing dispatcher is logged by the host with its traceback.
    (void)host->DispathcLuaEvent({parts.front(), gameObject(), array});
}

void AnimaitonKeyFrameEvents::SetAnimatorAction(int action) {
    if (auto* animator = GetComponent<engine::Animator>()) animator->SetInteger("Action", action);
}

void AnimaitonKeyFrameEvents::PlayBGM(std::string_view bgm) {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    if (engine::AudioSource* music = audio->musicSource()) music->Stop();
    // The name is appended as it stands: with the default audioPath, "boss" becomes
    // "Assets/Res/Audio/boss". The music source is stopped before the new track is requested.
    audio->PlayBGM(audioPath + std::string(bgm), true);
}

void AnimaitonKeyFrameEvents::StopBGM() {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return;
    if (engine::AudioSource* music = audio->musicSource()) music->Stop();
}

void AnimaitonKeyFrameEvents::PlaySFX(std::string_view sfx) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(audioPath + std::string(sfx), false);
}

void AnimaitonKeyFrameEvents::PauseTimeline(bool pauseAll) {
    auto* director = GetComponent<engine::PlayableDirector>();
    if (!director) return;
    if (pauseAll)
        director->SetRootSpeed(0);  // without a built graph there is nothing to freeze
    else
        director->Pause();
}

// Names must match exactly, including case. An unknown name returns false and changes nothing;
// true means the name was recognised, even if the operation found no animator, director or audio
// manager to act on.
bool AnimaitonKeyFrameEvents::OnAnimationEvent(const engine::AnimationEvent& e) {
    const std::string_view fn = e.functionName;
    if (fn == "Event2Lua")
        Event2Lua(e.stringParameter);
    else if (fn == "AddKeyFrameName")
        AddKeyFrameName(e.stringParameter);
    else if (fn == "SetAnimatorAction")
        SetAnimatorAction(e.intParameter);
    else if (fn == "PlayBGM")
        PlayBGM(e.stringParameter);
    else if (fn == "PlayBGMLoop")
        PlayBGMLoop(e.stringParameter);
    else if (fn == "StopBGM")
        StopBGM();
    else if (fn == "PlaySFX")
        PlaySFX(e.stringParameter);
    else if (fn == "PauseTimeline")
        PauseTimeline(e.intParameter != 0);
    else
        return false;
    return true;
}

void AnimaitonKeyFrameEvents::OnEnable() {
    // Later enables return here, so the director is not added to the audio manager again. The flag
    // is set before the lookups, so a first enable without a director or manager counts too.
    if (enabledOnce_) return;
    enabledOnce_ = true;
    if (auto* director = GetComponent<engine::PlayableDirector>())
        if (AudioManager* audio = AudioManager::Instance()) audio->AddTimelineAudioTrack(director);
}

// Releases the callbacks that have not fired, with whatever they captured. One already handed to
// the runner belongs to its routine and is not affected.
void AnimaitonKeyFrameEvents::OnDestroy() {
    luaEventHander.reset();
}
