#pragma once
// engine::tween::Tween: an animation of values over time, and what every kind
// of tween shares (timing, loops, easing, callbacks, control).
//
// Kinds: Tweener (one property of one target: a position, a rotation, a size,
// a colour ...; Tweener.h), PathTweener (a mover along a curve; PathTween.h) and
// Sequence (other tweens and callbacks on one timeline; Sequence.h). They are
// made by the factory functions of those headers, which hand them to the
// engine's TweenManager: a new tween plays at once, is stepped once per frame
// by the manager (after the behaviours' Update) and is killed when it completes.
//
//   auto t = engine::tween::Move(door->transform(), {0, 3, 0}, 0.5f);
//   t->SetEase(engine::tween::Ease::InOutCirc).SetLoops(2, engine::tween::LoopType::Yoyo);
//   t->OnComplete([] { engine::Log::Info("door open"); });
//
// Time. A tween advances by each frame's (scaled) delta, from the first tween
// phase after it was made: deterministic on the engine clock. Its timeline is
// `delay`, then `loops` passes of `duration` seconds (loops -1: endless).
// Start values are read from the target when the tween first runs (after its
// delay), not when it is made, so a tween queued in a sequence starts where the
// one before it left the target.
//
// Targets. A tween holds its target by engine handle. A target destroyed while
// the tween lives kills the tween without completing it (no OnComplete). Killing
// a tween, or its end, releases its callbacks (and whatever they hold, such as
// a script function) at once.
//
// Main thread only, like the rest of the engine.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

// What a tween does after each pass when it loops: start over, run back
// (every second pass backwards), or go on from where the pass ended.
enum class LoopType : uint8_t { Restart, Yoyo, Incremental };

class Sequence;
class TweenManager;

// Times this close to an end count as the end, so that a tween of 0.5 s stepped
// five times by 0.1 s ends on the fifth step whatever the rounding of the sum.
inline constexpr double kTimeEpsilon = 1e-6;

class Tween {
public:
    using Callback = std::function<void()>;

    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- settings (meant for before the tween runs; each returns the tween) ----
    Tween& SetEase(Ease ease);
    // `loops` passes; -1 loops forever; 0 counts as 1. Inside a sequence an endless
    // tween runs once.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Seconds before the first pass (counted again by Restart).
    Tween& SetDelay(float seconds);
    // The end value is added to the start value instead of being the end.
    Tween& SetRelative(bool relative = true);
    // Killed when complete (default true). Editor-made tweens keep theirs to play again.
    Tween& SetAutoKill(bool autoKill);
    // The object KillTweensOf(target) finds it by, and whose destruction kills it
    // (the factories set it to the animated component or object).
    Tween& SetTarget(const Object* target);

    // Each replaces the earlier callback of its kind.
    // OnPlay: when the tween starts playing, after its delay (and when it resumes).
    Tween& OnPlay(Callback callback);
    // OnComplete: when the last pass ends.
    Tween& OnComplete(Callback callback);
    // OnKill: when it is killed (also after completing, when it auto-kills).
    Tween& OnKill(Callback callback);

    // ---- control (on a killed tween, or on a tween inside a sequence, these do nothing) ----
    // Plays a paused tween; a complete tween stays complete (Restart plays it again).
    void Play();
    void Pause();
    // Back to the start (start values put back when it had run), paused.
    void Rewind();
    // Rewind, then play from the start (delay included).
    void Restart();
    // Jumps to the end of the last pass (OnComplete runs). Endless tweens ignore it.
    void Complete();
    // Stops it for good; with `complete` it first jumps to the end.
    void Kill(bool complete = false);
    // Jumps to `seconds` after the delay (loops included), then plays or pauses.
    void Goto(float seconds, bool andPlay = false);

    // ---- state ----
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return playing_ && !complete_ && !killed_; }
    bool IsComplete() const { return complete_; }
    bool IsInSequence() const { return owner_ != nullptr; }
    bool HasStarted() const { return started_; }
    Ease ease() const { return ease_; }
    int loops() const { return loops_; }
    LoopType loopType() const { return loopType_; }
    float delay() const { return static_cast<float>(delay_); }
    bool relative() const { return relative_; }
    bool autoKill() const { return autoKill_; }
    // One pass, or all passes (-1 for endless loops); the delay is not included.
    float Duration(bool includeLoops = true) const;
    // Time run after the delay, within the current pass or in all.
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const { return static_cast<int>(completedLoops_); }
    // The target, or null (none set, or destroyed).
    Object* target() const { return target_.get(); }
    bool HasTarget() const { return !target_.empty(); }
    bool RefersTo(const Object* object) const;

protected:
    explicit Tween(double duration) : duration_(duration < 0 ? 0 : duration) {}

    // Reads the start values when the tween first runs; false when the target is gone.
    virtual bool Startup() = 0;
    // Shows the state at `local` seconds (0..duration) into a pass. `increments` is
    // the number of passes already added (Incremental loops; 0 otherwise). `forward`
    // tells the direction the time moved in.
    virtual void Render(double local, int64_t increments, bool forward) = 0;
    // False once a target is gone (a sequence asks this of each child it runs).
    virtual bool TargetsAlive() const { return target_.empty() || target_.get() != nullptr; }
    // Hooks of sequences: a new pass begins; the tween went back to its start; it was killed.
    virtual void OnPassBegins(bool /*restart*/) {}
    virtual void OnRewound() {}
    virtual void OnKilled() {}

    // The target for Render: the object looked up by this frame's step while it
    // runs (no second look-up), else looked up now.
    Object* RenderTarget() const { return stepTarget_ ? stepTarget_ : target_.get(); }

    // While the manager steps this tween from its lane, the lane holds the elapsed
    // time; every change of the tween from outside the lane's step takes it back
    // first (LeaveLane), so the tween's own state is whole again.
    void LeaveLane() {
        if (inLane_) LeaveLaneSlow();
    }

    double duration_ = 0;
    // Set by a kind whose running pass the manager may step from its own dense
    // array without calling Render (a Tweener's plain position move).
    bool laneable_ = false;

private:
    friend class TweenManager;
    friend class Sequence;

    // The callbacks, kept apart (and made only when one is set): most tweens have
    // none or one, and the per-frame state stays small.
    struct Callbacks {
        Callback onPlay, onComplete, onKill;
    };

    void LeaveLaneSlow();
    double CurrentElapsed() const;

    // Called once per frame by the manager (top-level tweens only). Inline: the
    // usual step (running inside a pass, nothing ends, no callback due) costs a
    // look-up of the target and one call to Render; everything else is StepSlow.
    void Step(double dt) {
        if (started_ && playing_ && delayDone_ && !playPending_ && !complete_ && !killed_) {
            Object* live = target_.empty() ? nullptr : target_.get();
            if (live || target_.empty()) {
                const double next = elapsed_ + dt;
                const double passStart = static_cast<double>(loop_) * duration_;
                if (next + kTimeEpsilon < passStart + duration_) {
                    elapsed_ = next;
                    stepTarget_ = live;
                    targetHint_ = live;
                    RenderPass(loop_, next - passStart, true);
                    stepTarget_ = nullptr;
                    return;
                }
            }
        }
        StepSlow(dt);
    }
    void StepSlow(double dt);
    // Moves to `elapsed` seconds after the delay, rendering and running callbacks.
    void MoveTo(double elapsed);
    void RenderPass(int64_t loop, double position, bool forward) {
        const bool back = loopType_ == LoopType::Yoyo && (loop % 2) == 1;
        const double local = back ? duration_ - position : position;
        Render(local, loopType_ == LoopType::Incremental ? loop : 0, back ? !forward : forward);
    }
    // Back to the start without callbacks; with `render`, shows the start values when it had run.
    void ResetToStart(bool render = true);
    void KillNow();
    void Fire(Callback Callbacks::*which);
    static void Invoke(const Callback& callback);
    Callbacks& EnsureCallbacks();
    bool Controllable(const char* what) const;
    double FullDuration() const;  // -1 when endless

    // What every frame's step reads, together.
    Handle<Object> target_;
    Object* stepTarget_ = nullptr;
    // The target of the last step: only a hint where the next step's memory is
    // (the manager prefetches it); never dereferenced.
    const void* targetHint_ = nullptr;
    double elapsed_ = 0;  // after the delay, all passes
    int64_t loop_ = 0;    // the current pass
    int loops_ = 1;
    Ease ease_ = kDefaultEase;
    LoopType loopType_ = LoopType::Restart;
    bool playing_ = true;
    bool playPending_ = true;  // OnPlay is due at the next step
    bool started_ = false;
    bool complete_ = false;
    bool killed_ = false;
    bool delayDone_ = false;
    bool relative_ = false;
    bool autoKill_ = true;
    Sequence* owner_ = nullptr;

    // The manager that holds this tween at the top level, and its place there.
    TweenManager* manager_ = nullptr;
    uint32_t laneIndex_ = 0;
    bool inLane_ = false;  // the manager's lane entry at laneIndex_ is live

    double delay_ = 0;
    double delayElapsed_ = 0;
    int64_t completedLoops_ = 0;
    std::unique_ptr<Callbacks> callbacks_;
};

// A reference to a tween that does not keep it alive, for holders that must not
// (scripts): empty once the tween is gone; every call on a gone tween does nothing.
class TweenRef {
public:
    TweenRef() = default;
    template <typename T>
        requires std::is_base_of_v<Tween, T>
    TweenRef(const std::shared_ptr<T>& tween) : tween_(tween) {}  // NOLINT: implicit on purpose

    std::shared_ptr<Tween> lock() const { return tween_.lock(); }
    // True while the tween exists and has not been killed.
    bool IsActive() const {
        auto t = tween_.lock();
        return t && t->IsActive();
    }
    bool expired() const { return tween_.expired(); }

private:
    std::weak_ptr<Tween> tween_;
};

}  // namespace engine::tween
