#pragma once
// Common::Utils::TweenUtil: ready-made animations of scene objects and UI
// elements for the scripts, on the engine's tweens (engine/tween).
//
// Most operations take a completion command: a string posted as a script event
// through the host's dispatcher when the animation completes, with the command
// as the event name and no payload (LuaManager::DispathcLuaEvent({cmd})). A
// command of none (nil) posts nothing. An operation given no object, an object
// without the tween it needs, or no goal logs the problem, posts nothing and
// returns no tween.
//
//     TweenUtil::TweenMoveY(coin, std::string("COIN_UP"));   // rises 60 over 1 s, then posts "COIN_UP"
//
// All operations are class-wide; the class is also a plain singleton, which it
// does not otherwise use. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Singleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace Common::Utils {

class TweenUtil : public Common::Template::Singleton<TweenUtil> {
public:
    using Command = std::optional<std::string>;
    using TweenRef = engine::tween::TweenRef;
    // Uniform numbers in [0, 1).
    using RandomSource = std::function<float()>;

    // ---- the object's TweenAnimation component (its first tween) ----
    // Plays the tween and makes its completion post `cmd`.
    static void PlayTween(engine::GameObject* go, const Command& cmd);
    // Back to time 0, not playing.
    static void RestartTween(engine::GameObject* go);
    static bool IsTweenPlaying(engine::GameObject* go);

    // ---- the object's TweenPathAnimation component ----
    // When the component's "on play" event is enabled and `onPlay` is not empty, the
    // event posts [onPlay, playPara]; the same for "on complete" with [onComplete,
    // completePara]; then the path plays. Each call replaces the listeners the
    // previous call set on that component (so each event posts once per occurrence).
    static void PlayDoPath(engine::GameObject* go, const std::string& onPlay, const std::string& onComplete,
                           const std::string& playPara, const std::string& completePara);

    // ---- movements and rotations: each returns the tween ----
    // Rises by 60 in world Y over 1 second.
    static TweenRef TweenMoveY(engine::GameObject* go, const Command& cmd);
    // Local X to (current local X + offset).
    static TweenRef TweenLocalMoveX(engine::GameObject* go, float offset, float duration, const Command& cmd);
    // World position to `endValue`, linear; with `isRotate` first turned to face it at once.
    static TweenRef TweenMove(engine::GameObject* go, engine::Vector3 endValue, float duration, const Command& cmd,
                              bool isRotate);
    // World rotation to the one looking along `endValue` (world up), the shortest way, one loop.
    static TweenRef TweenRotate(engine::GameObject* go, engine::Vector3 endValue, float duration, const Command& cmd);
    // As TweenRotate, calling `callback` on completion instead of posting an event.
    static TweenRef TweenRotateCallback(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                        std::function<void()> callback);
    // Local rotation to the Euler angles `endValue`, turns beyond 360 allowed, in-out circular.
    static TweenRef TweenRotateLocal(engine::GameObject* go, engine::Vector3 endValue, float duration,
                                     const Command& cmd);
    // Size set to (defaultWidth, defaultHight) at once, then to `goalSize` over 0.5 s in whole numbers.
    static TweenRef TweenGuideChange(engine::RectTransform* tran, engine::Vector2 goalSize, float defaultWidth,
                                     float defaultHight);

    // ---- paths and sequences ----
    // Stops the tweens on the object's physics body, then moves the body along `path`
    // (a Catmull-Rom curve from where it is, resolution 20, facing along the path)
    // over `duration`. An object without a body is logged and nothing moves.
    static void TweenPath(engine::GameObject* go, const std::vector<engine::Vector3>& path, float duration,
                          const Command& cmd);
    // Local Y to 100 in 0.5 s while `txt` fades out in 1 s; then posts `cmd`.
    static void DoTipsNote(engine::GameObject* go, engine::Text* txt, const Command& cmd);
    // An icon flies from `posFrom` to where `goal` is now (a small random hop first),
    // then hides; the goal pulses; then `cmd` is posted.
    static void DoFlyIconsMove(engine::GameObject* node, engine::Vector3 posFrom, engine::GameObject* goal,
                               const Command& cmd);

    // The current engine's random source for DoFlyIconsMove (a fixed-seed generator
    // unless set; an empty source puts it back).
    static void SetRandomSource(RandomSource source);

    // The key under which PlayDoPath keeps its listeners on a path component.
    static constexpr const char* kPlayDoPathKey = "TweenUtil.PlayDoPath";
};

}  // namespace Common::Utils
