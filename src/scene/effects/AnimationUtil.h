#pragma once
// Common::Utils::AnimationUtil: plays the legacy clips of an animation component for
// scripts, from a marked key frame, with a callback when the clip reaches its end
// (or, played backwards or frozen, its start).
//
//   AnimationUtil::GotoAndPlay(anim, "Open", "half", [] { /* the door is open */ });
//   AnimationUtil::GotoAndStop(anim, "Open", "shut", {});     // frozen on the key frame "shut"
//
// A key frame is marked by a key-frame event "AddKeyFrameName" whose string parameter
// names it; Play starts at the last such event of that name (0 when there is none).
// The callback rides on a key-frame event "Event2Lua" that Play adds to the clip once
// (at its end, or at 0 for the start key) with the key `<clip>_anim_end_callback` or
// `<clip>_anim_start_callback`; the clip keeps it, so later plays reuse it. The
// receiver on the animated object (AnimaitonKeyFrameEvents, added when needed) calls
// the callback one frame after that event fires, once.
//
// All operations are class-wide; an absent (or destroyed) animation does nothing.
#include <functional>
#include <string>
#include <string_view>

#include "common/Singleton.h"
#include "engine/anim/Animation.h"

namespace Common::Utils {

class AnimationUtil : public Common::Template::Singleton<AnimationUtil> {
  public:
    using Callback = std::function<void()>;
    static constexpr const char* kEndCallbackSuffix = "_anim_end_callback";
    static constexpr const char* kStartCallbackSuffix = "_anim_start_callback";

    static void Play(engine::Animation* anim, std::string_view name, Callback cb, float speed,
                     std::string_view keyFrameName);
    static void GotoAndPlay(engine::Animation* anim, std::string_view name, std::string_view keyFrameName,
                            Callback cb) {
        Play(anim, name, std::move(cb), 1, keyFrameName);
    }
    static void GotoAndStop(engine::Animation* anim, std::string_view name, std::string_view keyFrameName,
                            Callback cb) {
        Play(anim, name, std::move(cb), 0, keyFrameName);
    }
    // A one-shot callback for `key` on the animated object's receiver. Without a
    // callback, an animation or a key: "AddKeyFrameEvent every parms canot be nil!".
    static void AddKeyFrameEvent(engine::Animation* anim, std::string_view key, Callback cb);
    // The same on any object; an absent callback removes the key.
    static void AddKeyFrameEventOnObj(engine::GameObject* obj, std::string_view key, Callback cb);
    // Rewinds the clip to its first frame, shows that pose, and stops the clip.
    static void Reset(engine::Animation* anim, std::string_view name);
    // The name of the first state and true; "" and false without states.
    static bool GetFirstClipName(engine::Animation* anim, std::string& name);
    static engine::AnimationState* GetAnimationState(engine::Animation* anim, std::string_view name);
};

}  // namespace Common::Utils
