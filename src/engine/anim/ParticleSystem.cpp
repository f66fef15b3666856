/*
 * Simulates particle emitters as lists of remaining lifetimes. Play resets the clocks and switches
 * emission on; Simulate then ages the particles, emits for the time that passed and, once emission
 * is over and the list is empty, ends the run with the stop action. Stop only switches emission
 * off and may clear the list, so the end is reached in a later Simulate, not inside Stop. Playing
 * and emitting are separate flags because a system plays on while its last particles live.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/anim/AnimFrame.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The shortest duration a pass may have (a zero duration would never move on).
constexpr float kMinDuration = 0.05f;

float Seconds(float v) {
    return std::isfinite(v) && v > 0 ? v : 0.0f;
}

}  // namespace

void ParticleSystemMain::DeclareFields(RecordFields<ParticleSystemMain>& f) {
    f.Add("duration", &ParticleSystemMain::duration);
    f.Add("loop", &ParticleSystemMain::loop);
    f.Add("startDelay", &ParticleSystemMain::startDelay);
    f.Add("startLifetime", &ParticleSystemMain::startLifetime);
    f.Add("playOnAwake", &ParticleSystemMain::playOnAwake);
    f.Add("maxParticles", &ParticleSystemMain::maxParticles);
    f.Add("stopAction", &ParticleSystemMain::stopAction);
}

void ParticleBurst::DeclareFields(RecordFields<ParticleBurst>& f) {
    f.Add("time", &ParticleBurst::time);
    f.Add("count", &ParticleBurst::count);
}

void ParticleSystemEmission::DeclareFields(RecordFields<ParticleSystemEmission>& f) {
    f.Add("enabled", &ParticleSystemEmission::enabled);
    f.Add("rateOverTime", &ParticleSystemEmission::rateOverTime);
    f.Add("bursts", &ParticleSystemEmission::bursts);
}

void ParticleSystem::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("main", &ParticleSystem::main);
    f.Add("emission", &ParticleSystem::emission);
}

template <typename F>
void ParticleSystem::ForSystems(bool withChildren, F&& f) {
    if (!withChildren) {
        f(*this);
        return;
    }
    std::vector<ParticleSystem*> systems = gameObject()->GetComponentsInChildren<ParticleSystem>(false);
    // The search may leave this system out, but the call must reach it in any case.
    if (std::find(systems.begin(), systems.end(), this) == systems.end()) systems.insert(systems.begin(), this);
    // These are raw pointers gathered beforehand, so f must not destroy systems; the callers here
    // only change flags, clocks and particle lists.
    for (ParticleSystem* ps : systems) f(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::PlaySelf() {
    // Resuming keeps the clocks and particles as they were when paused.
    if (paused_) {
        paused_ = false;
        return;
    }
    if (playing_) return;
    playing_ = true;
    emitting_ = true;
    firstEmit_ = true;
    clock_ = emitClock_ = rateCarry_ = 0;
    ages_.clear();
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSystems(withChildren, [behavior](ParticleSystem& ps) {
        if (!ps.playing_) return;
        ps.emitting_ = false;
        // Simulate returns early while paused, so a paused system would otherwise never reach its
        // end.
        ps.paused_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.ages_.clear();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) {
        // Pausing needs a playing system: PlaySelf takes paused_ to mean there is a run to resume
        // and would not start a new one.
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& ps) { ps.ages_.clear(); });
}

void ParticleSystem::Emit(int32_t count) {
    // With a limit of 1000 and 990 alive, a burst of 30 adds 10. Room turns negative when the
    // limit is lowered below the live count, and then nothing is added.
    const auto room = static_cast<int64_t>(std::max(main.maxParticles, 0)) - static_cast<int64_t>(ages_.size());
    const int64_t n = std::min<int64_t>(count, room);
    if (n <= 0) return;
    ages_.insert(ages_.end(), static_cast<size_t>(n), Seconds(main.startLifetime));
}

void ParticleSystem::Simulate(float deltaSeconds) {
    if (!playing_ || paused_) return;
    const float dt = Seconds(deltaSeconds);
    // Ageing comes before emission, so new particles don't lose this frame's time.
    for (float& a : ages_) a -= dt;
    std::erase_if(ages_, [](float a) { return a <= 0; });

    const float before = clock_;
    clock_ += dt;
    const float delay = Seconds(main.startDelay);
    if (emitting_ && clock_ >= delay) {
        const float duration = std::max(Seconds(main.duration), kMinDuration);
        // Only time after the delay emits: with a delay of 1 and the clock going from 0.9 to 1.1,
        // 0.1 is left. The loop's guard bounds the work of a huge delta to 1024 chunks, about 51
        // seconds of the shortest passes.
        float left = clock_ - std::max(before, delay);
        // Walk the window pass by pass: bursts whose time it reaches, the rate's share.
        for (int guard = 0; emitting_ && (left > 0 || firstEmit_) && guard < 1024; ++guard) {
            // A chunk ends with the frame or the pass, whichever is first. At 0.9 of a 1 second
            // pass with 0.3 left, it covers 0.1, and a looping system spends the other 0.2 in the
            // next pass.
            const float chunk = std::min(left, duration - emitClock_);
            const float end = emitClock_ + chunk;
            if (emission.enabled) {
                for (const ParticleBurst& b : emission.bursts) {
                    // A chunk excludes its start and includes its end, so a burst on the border of
                    // two chunks fires once. The first chunk of a pass includes its start too, or
                    // bursts at time 0 would never fire.
                    const bool reached = firstEmit_ ? b.time >= emitClock_ : b.time > emitClock_;
                    if (reached && b.time <= end) Emit(b.count);
                }
                if (emission.rateOverTime > 0) {
                    // At 10 a second and 0.04 second chunks the carry grows 0.4, 0.8, 1.2; the
                    // third chunk emits one particle and keeps 0.2.
                    rateCarry_ += emission.rateOverTime * chunk;
                    const float whole = std::floor(rateCarry_);
                    rateCarry_ -= whole;
                    // The cap keeps the value within int32_t, as converting a larger float is
                    // undefined.
                    Emit(static_cast<int32_t>(std::min(whole, 1e9f)));
                }
            }
            firstEmit_ = false;
            emitClock_ = end;
            left -= chunk;
            if (emitClock_ >= duration) {
                if (main.loop) {
                    emitClock_ = 0;
                    firstEmit_ = true;
                    if (left <= 0) break;  // the next pass's start fires with the next frame's window
                } else {
                    // Also ends the loop, so time left after the last pass is dropped.
                    emitting_ = false;
                }
            }
        }
    }
    // During the start delay emitting_ is still true, so an empty list doesn't end the run.
    // Nothing may follow this call, as the stop action can destroy the object.
    if (!emitting_ && ages_.empty()) Stopped();
}

void ParticleSystem::Stopped() {
    // The flags are reset before the action runs, so a receiver can call Play and begin a new run.
    playing_ = false;
    emitting_ = false;
    paused_ = false;
    ++stopCount_;
    GameObject* go = gameObject();
    switch (main.stopAction) {
        case ParticleSystemStopAction::None:
            break;
        case ParticleSystemStopAction::Disable:
            go->SetActive(false);
            break;
        case ParticleSystemStopAction::Destroy:
            engine::Destroy(go);
            break;
        case ParticleSystemStopAction::Callback: {
            Handle<GameObject> alive(go);
            for (Behaviour* b : go->GetComponents<Behaviour>()) {
                // The receiver interface is no Behaviour itself, so the cast picks out the
                // behaviours that also implement it.
                auto* receiver = dynamic_cast<ParticleSystemStopReceiver*>(b);
                if (!receiver) continue;
                try {
                    receiver->OnParticleSystemStopped();
                } catch (const std::exception& e) {
                    Log::Format(LogLevel::Exception, "OnParticleSystemStopped on '{0}' threw: {1}", go->name(),
                                e.what());
                }
                // A receiver may have destroyed the object, and the remaining pointers in the list
                // must then not be used.
                if (!alive.get()) return;
            }
            break;
        }
    }
}

void ParticleSystem::OnEnable() {
    if (AnimFrame* frame = AnimFrame::Current()) frame->Add(this);
    // Starts this system alone; those below it follow their own playOnAwake.
    if (main.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() {
    if (AnimFrame* frame = AnimFrame::Current()) frame->Remove(this);
    // Resets the state directly instead of calling Stopped, so stopCount does not change.
    playing_ = emitting_ = paused_ = false;
    ages_.clear();
}

}  // namespace engine
