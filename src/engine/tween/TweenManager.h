#pragma once
// engine::tween::TweenManager: the current engine's running tweens.
//
// Every tween made by a factory joins the manager of the engine that is current
// at that moment; the manager steps them once per frame, in the Update phase
// after the behaviours' Update (a frame hook), with the frame's scaled delta,
// and lets go of those that were killed. A new engine starts with a new,
// empty manager.
//
//   engine::tween::TweenManager::Current().KillTweensOf(door->transform());
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

namespace engine::tween {

class TweenManager {
public:
    TweenManager() = default;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The current engine's manager (made, and hooked into the frame, on first use).
    static TweenManager& Current();

    // Takes a new top-level tween (the factories call this).
    void Add(std::shared_ptr<Tween> tween);

    // Steps every tween by `deltaSeconds` (the frame hook calls it; tests and tools may
    // call it directly). Tweens made during the step are first stepped by the next one.
    void Update(float deltaSeconds);

    // Kills the top-level tweens whose target is `target` (no completion unless
    // `complete`). Returns how many.
    int KillTweensOf(const Object* target, bool complete = false);
    int KillAll(bool complete = false);
    // Live top-level tweens on `target`.
    std::vector<std::shared_ptr<Tween>> TweensOf(const Object* target) const;
    bool IsTweening(const Object* target) const;

    // Live top-level tweens, and those of them playing.
    size_t ActiveCount() const;
    size_t PlayingCount() const;

private:
    // Top-level tweens; killed ones and those a sequence took over leave at the next Update.
    std::vector<std::shared_ptr<Tween>> tweens_;
    bool updating_ = false;
    FrameHook hook_;
};

}  // namespace engine::tween
