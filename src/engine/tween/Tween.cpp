/*
 * Moves a tween along its timeline and turns the elapsed time into a pass number and a position
 * for Render. Control calls and StepSlow change the clock and flags, and jumps as well as ordinary
 * steps end in MoveTo, which starts the tween on first use, plays through the passes and handles
 * completion. Public changes call LeaveLane first, because the manager may be holding the elapsed
 * time in its lane. Callbacks and Render can kill the tween, so killed_ is tested again after them
 * before more state is touched.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <exception>

#include "engine/core/EngineLocal.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/tween/TweenManager.h"

namespace engine::tween {

namespace {

// Tweens (not the parts of a sequence) that ran to their end, for the run's summary line.
void ReportCompleted() {
    static EngineLocal<int> completed;
    // A jump to the end by Complete counts too, and a restarted tween counts again when it next
    // completes.
    const int n = ++completed.get();
    RunReport::Summary("tweens", std::to_string(n) + (n == 1 ? " tween completed" : " tweens completed"));
}

}  // namespace

namespace {
// A step that jumps over more passes of an endless tween than this runs only the last one.
constexpr int64_t kMaxPassesPerStep = 1000;
}  // namespace

Tween::~Tween() = default;

Tween& Tween::SetEase(Ease ease) {
    LeaveLane();
    ease_ = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    LeaveLane();
    // Any negative count becomes -1 and 0 becomes 1, so the rest of the code can take loops_ < 0
    // as endless and otherwise rely on at least one pass.
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    LeaveLane();
    delay_ = seconds > 0 ? seconds : 0;  // NaN too
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    LeaveLane();
    relative_ = relative;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    LeaveLane();
    autoKill_ = autoKill;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    LeaveLane();
    target_ = Handle<Object>(target);
    return *this;
}

// A killed tween takes no new callbacks: it would hold them (and a script
// function they capture) for as long as anything still references the tween.
Tween::Callbacks& Tween::EnsureCallbacks() {
    if (!callbacks_) callbacks_ = std::make_unique<Callbacks>();
    return *callbacks_;
}

Tween& Tween::OnPlay(Callback callback) {
    // An empty callback clears the slot if the block exists, but does not allocate a block just to
    // hold nothing.
    if (!killed_ && (callback || callbacks_)) EnsureCallbacks().onPlay = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(Callback callback) {
    if (!killed_ && (callback || callbacks_)) EnsureCallbacks().onComplete = std::move(callback);
    return *this;
}

Tween& Tween::OnKill(Callback callback) {
    if (!killed_ && (callback || callbacks_)) EnsureCallbacks().onKill = std::move(callback);
    return *this;
}

// A killed tween refuses silently, while one owned by a sequence refuses with a warning naming the
// call.
bool Tween::Controllable(const char* what) const {
    if (killed_) return false;
    if (owner_) {
        Log::Format(LogLevel::Warning, "Tween: {0} ignored on a tween inside a sequence (control the sequence)", what);
        return false;
    }
    return true;
}

void Tween::Play() {
    LeaveLane();
    if (!Controllable("Play") || complete_ || playing_) return;
    playing_ = true;
    playPending_ = true;
}

void Tween::Pause() {
    LeaveLane();
    if (!Controllable("Pause")) return;
    playing_ = false;
}

void Tween::Rewind() {
    LeaveLane();
    if (!Controllable("Rewind")) return;
    ResetToStart();
    playing_ = false;
    playPending_ = false;
}

void Tween::Restart() {
    LeaveLane();
    if (!Controllable("Restart")) return;
    // playing_ and playPending_ are left alone by the reset, so they are set afterwards; a reset
    // that renders can also kill the tween, hence the check.
    ResetToStart();
    if (killed_) return;
    playing_ = true;
    playPending_ = true;
}

void Tween::Complete() {
    LeaveLane();
    // An endless tween has no end to jump to: FullDuration would give -1, which MoveTo turns into
    // 0.
    if (!Controllable("Complete") || loops_ < 0 || complete_) return;
    delayDone_ = true;
    MoveTo(FullDuration());
}

void Tween::Kill(bool complete) {
    LeaveLane();
    if (killed_) return;
    if (owner_) {
        Log::Warning("Tween: Kill ignored on a tween inside a sequence (kill the sequence)");
        return;
    }
    // An endless or already complete tween skips the jump and is killed directly.
    if (complete && loops_ >= 0 && !complete_) {
        delayDone_ = true;
        MoveTo(FullDuration());
        if (killed_) return;  // it auto-killed, or a callback killed it
    }
    KillNow();
}

void Tween::Goto(float seconds, bool andPlay) {
    LeaveLane();
    if (!Controllable("Goto")) return;
    delayDone_ = true;
    playing_ = andPlay;
    // A jump drops the pending OnPlay, even when the tween goes on playing.
    playPending_ = false;
    double target = seconds > 0 ? seconds : 0;
    const double full = FullDuration();
    // With 2 passes of 0.5 s, a request for 3 s becomes 1 s and completes the tween; an endless
    // one is not limited.
    if (full >= 0 && target > full) target = full;
    MoveTo(target);
}

float Tween::Duration(bool includeLoops) const {
    if (!includeLoops) return static_cast<float>(duration_);
    const double full = FullDuration();
    return static_cast<float>(full);
}

float Tween::Elapsed(bool includeLoops) const {
    const double elapsed = CurrentElapsed();
    if (includeLoops) return static_cast<float>(elapsed);
    // In the third pass of 0.5 s (loop_ 2), 1.2 s in all gives 0.2 s within the pass.
    return static_cast<float>(elapsed - static_cast<double>(loop_) * duration_);
}

double Tween::CurrentElapsed() const { return inLane_ ? manager_->LaneElapsed(laneIndex_) : elapsed_; }

void Tween::LeaveLaneSlow() { manager_->LeaveLane(*this); }

bool Tween::RefersTo(const Object* object) const {
    // Compares slot and generation without resolving the handle; a null object or an empty target
    // matches nothing.
    return object && !target_.empty() && target_.slot() == object->slot() &&
           target_.generation() == object->generation();
}

double Tween::FullDuration() const { return loops_ < 0 ? -1.0 : duration_ * loops_; }

void Tween::StepSlow(double dt) {
    LeaveLane();
    if (killed_) return;
    Object* live = nullptr;
    if (!target_.empty()) {
        live = target_.get();
        if (!live) {
            KillNow();  // the target went: no completion
            return;
        }
    }
    if (!playing_ || complete_) return;
    if (!delayDone_) {
        delayElapsed_ += dt;
        if (delayElapsed_ + kTimeEpsilon < delay_) return;
        // Time left over from the delay goes into the first pass: with a 0.5 s delay and steps of
        // 0.3 s, the second step reaches 0.6 and moves the tween by 0.1 s.
        dt = delayElapsed_ > delay_ ? delayElapsed_ - delay_ : 0.0;
        delayDone_ = true;
    }
    if (playPending_) {
        playPending_ = false;
        Fire(&Callbacks::onPlay);
        // OnPlay may have killed or paused the tween; it then does not move in this step.
        if (killed_ || !playing_) return;
    }
    stepTarget_ = live;
    targetHint_ = live;
    MoveTo(elapsed_ + dt);
    stepTarget_ = nullptr;
}

void Tween::MoveTo(double target) {
    LeaveLane();
    if (killed_) return;
    if (!(target >= 0)) target = 0;  // NaN too
    if (!started_) {
        if (!Startup()) {
            KillNow();
            return;
        }
        started_ = true;
    }
    const bool wasComplete = complete_;
    const double d = duration_;
    bool completes = false;
    if (d <= kTimeEpsilon) {
        // Nothing to run through: the end state as soon as it runs (loops do not apply).
        Render(d, 0, true);
        if (killed_) return;
        completes = true;
        loop_ = loops_ > 0 ? loops_ - 1 : 0;
    } else {
        const double full = FullDuration();
        int64_t loop = 0;
        double position = 0;
        // The exact end belongs to the last pass, not to the start of one more. With 2 passes of
        // 0.5 s, 1.0 gives loop 1 at 0.5, whereas 0.7 gives loop 1 at 0.2.
        if (full >= 0 && target >= full - kTimeEpsilon) {
            completes = true;
            target = full;
            loop = loops_ - 1;
            position = d;
        } else {
            loop = static_cast<int64_t>(std::floor(target / d));
            position = target - static_cast<double>(loop) * d;
            if (position < 0) position = 0;
            if (position > d) position = d;
        }
        // elapsed_ still holds the old time here; it is updated only after rendering, so the
        // direction can be read from it.
        const bool forward = target >= elapsed_;
        if (forward) {
            if (loop - loop_ > kMaxPassesPerStep) loop_ = loop - 1;
            while (loop_ < loop) {  // finish the passes run through
                RenderPass(loop_, d, true);
                if (killed_) return;
                ++loop_;
                completedLoops_ = loop_;
                OnPassBegins(loopType_ != LoopType::Yoyo);
                if (killed_) return;
            }
        } else {
            // Going back jumps straight to the target pass, without rendering those in between or
            // calling OnPassBegins.
            loop_ = loop;
            completedLoops_ = loop;
        }
        RenderPass(loop_, position, forward);
        if (killed_) return;
    }
    elapsed_ = target;
    if (!completes) {
        complete_ = false;
        return;
    }
    completedLoops_ = loops_ < 0 ? completedLoops_ : loops_;
    complete_ = true;
    playing_ = false;
    // Moving to the end again while already complete neither reports nor fires OnComplete a second
    // time.
    if (!wasComplete) {
        if (!owner_) ReportCompleted();
        Fire(&Callbacks::onComplete);
        if (killed_) return;
    }
    // complete_ is read again because OnComplete may have called Restart, which clears it and so
    // spares the tween. Children are left for their sequence to kill.
    if (complete_ && autoKill_ && !owner_) KillNow();
}

// started_ stays set, so a replay does not call Startup again and keeps the start values read the
// first time. The render comes before OnRewound, which for a sequence resets the children's
// clocks.
void Tween::ResetToStart(bool render) {
    LeaveLane();
    if (started_) {
        if (render) RenderPass(0, 0, false);
        OnRewound();
    }
    elapsed_ = 0;
    loop_ = 0;
    completedLoops_ = 0;
    complete_ = false;
    delayDone_ = false;
    delayElapsed_ = 0;
}

void Tween::KillNow() {
    LeaveLane();
    if (killed_) return;
    // Set before OnKilled and the OnKill callback, so that a kill made from inside them returns at
    // once.
    killed_ = true;
    playing_ = false;
    // Drop every callback now; OnKill runs from a local copy and goes with it.
    std::unique_ptr<Callbacks> callbacks = std::move(callbacks_);
    OnKilled();
    if (callbacks && callbacks->onKill) {
        const Callback onKill = std::move(callbacks->onKill);
        // Frees the other callbacks and what they capture before OnKill runs.
        callbacks.reset();
        Invoke(onKill);
    }
}

void Tween::Fire(Callback Callbacks::*which) {
    if (callbacks_ && (*callbacks_).*which) Invoke((*callbacks_).*which);
}

// Exceptions are logged and go no further, so the caller carries on as if the callback had
// returned.
void Tween::Invoke(const Callback& callback) {
    if (!callback) return;
    Callback call = callback;  // the callback may replace or drop the slot it came from
    try {
        call();
    } catch (const std::exception& e) {
        Log::Format(LogLevel::Error, "Tween: a callback failed: {0}", e.what());
    } catch (...) {
        Log::Error("Tween: a callback failed");
    }
}

}  // namespace engine::tween
