#pragma once
// AnimaitonKeyFrameEvents: the receiver of key-frame events on an animated object.
//
// A key-frame event calls the operation its function name names, with its string (or
// integer) parameter: Event2Lua, AddKeyFrameName, SetAnimatorAction, PlayBGM,
// PlayBGMLoop, StopBGM, PlaySFX, PauseTimeline (a non-zero integer: pause everything).
//
// Event2Lua(key): a one-shot callback registered under `key` (AddEvent) is taken off
// and called one frame later (on the routine runner); without one, the key is split
// at its commas and the script event named by the first part is posted with the
// receiver's object and the array of all parts ("DOOR_OPENED,3,left" posts
// "DOOR_OPENED", obj, {"DOOR_OPENED", "3", "left"}). The sounds go through the
// audio manager, at `audioPath` + the name given.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/Animation.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

class AnimaitonKeyFrameEvents : public engine::Behaviour, public engine::AnimationEventReceiver {
    STOREY_COMPONENT(AnimaitonKeyFrameEvents)

  public:
    using Callback = std::function<void()>;
    using CallbackMap = std::map<std::string, Callback, std::less<>>;

    // One-shot callbacks by key: absent until the first registration, dropped again
    // when it becomes empty or the object is destroyed.
    std::unique_ptr<CallbackMap> luaEventHander;
    std::string audioPath = "Assets/Res/Audio/";

    // Registers `cb` under `key` (replacing an earlier one); an absent cb removes the key.
    void AddEvent(std::string_view key, Callback cb);
    void Event2Lua(std::string_view key);
    // Marks a seek point for AnimationUtil::Play; does nothing when it fires.
    void AddKeyFrameName(std::string_view /*name*/) {}
    // The object's animator's integer parameter "Action".
    void SetAnimatorAction(int action);
    void PlayBGM(std::string_view bgm);
    void PlayBGMLoop(std::string_view bgm) { PlayBGM(bgm); }
    void StopBGM();
    void PlaySFX(std::string_view sfx);
    // With pauseAll the object's timeline player freezes in place (its root speed 0,
    // still playing); otherwise it pauses.
    void PauseTimeline(bool pauseAll);

    bool HasEventMap() const { return luaEventHander != nullptr; }
    int EventCount() const { return luaEventHander ? static_cast<int>(luaEventHander->size()) : 0; }
    bool HasEvent(std::string_view key) const;

    bool OnAnimationEvent(const engine::AnimationEvent& event) override;

    // Fields: "audioPath".
    static void DeclareFields(engine::FieldList& f);

  protected:
    void OnEnable() override;
    void OnDestroy() override;

  private:
    static engine::Routine WaitPlay(Callback cb);
    bool enabledOnce_ = false;
};
