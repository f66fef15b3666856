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
    ~TweenManager();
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
    friend class Tween;

    // What the step of a running plain position move reads and writes, kept apart
    // from the tween in one dense array beside tweens_ (same index), so that the
    // usual frame touches this entry, the target's registry slot and its transform,
    // and not the tween itself. An entry is live while its tween runs inside a
    // pass with nothing due (no callback, no pass end, no delay); anything else
    // about the tween goes through its own Step, and every change made to the
    // tween from outside first takes it out of the lane (Tween::LeaveLane).
    struct LaneEntry {
        double elapsed = 0;    // the tween's elapsed time while live
        double passStart = 0;  // the current pass's start and end, after the delay
        double passEnd = 0;
        uint32_t slot = 0;  // the target's handle
        uint32_t generation = 0;
        float start[3] = {0, 0, 0};
        float change[3] = {0, 0, 0};
        float inverseDuration = 0;
        float increments = 0;  // passes already added (Incremental loops)
        Ease ease = kDefaultEase;
        bool world = false;  // the world position rather than the local one
        bool live = false;
    };

    // Steps the tween at `i` from its lane entry; false when the entry is not live
    // or the step is not the usual one (the tween then leaves the lane).
    bool StepLane(size_t i, double dt);
    // Puts a tween that is running inside a pass into its lane entry, when it can be.
    void EnterLane(Tween& tween);
    void LeaveLane(Tween& tween);
    double LaneElapsed(uint32_t index) const { return lanes_[index].elapsed; }
    // Moves the tween at `from` (and its lane entry) to `to`.
    void MoveSlot(size_t from, size_t to);
    void Release(size_t i);

    // Top-level tweens; killed ones and those a sequence took over leave at the next Update.
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<LaneEntry> lanes_;
    bool updating_ = false;
    FrameHook hook_;
};

}  // namespace engine::tween
