#pragma once
// engine::ParticleSystem: a particle emitter, simulated by counts and ages (particles
// have no positions headless).
//
//   auto* ps = go->AddComponent<engine::ParticleSystem>();
//   ps->main.loop = false;  ps->main.duration = 1;  ps->main.startLifetime = 0.5f;
//   ps->emission.rateOverTime = 20;
//   ps->main.stopAction = engine::ParticleSystemStopAction::Callback;
//   ps->Play();                             // with the systems below it
//
// Once a frame (after the behaviours' Update, engine/anim/AnimFrame.h) a playing
// system ages its particles by the frame's scaled time (a particle lives
// main.startLifetime seconds), then, after main.startDelay, emits while its clock is
// within main.duration: emission.rateOverTime particles a second and the bursts of
// emission.bursts at their times (nothing while emission.enabled is false), at most
// main.maxParticles alive. A looping system starts its duration over; one that does
// not loop stops emitting at the end of its duration, and once its last particle has
// died it has stopped: isPlaying turns false and main.stopAction runs once (Disable:
// deactivates the object; Destroy: destroys it; Callback: every behaviour of the
// object implementing ParticleSystemStopReceiver is told).
//
// A system whose main.playOnAwake is set plays each time it becomes enabled and
// active; disabling it clears it without a stop action.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class ParticleSystemStopAction : int { None = 0, Disable = 1, Destroy = 2, Callback = 3 };
enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };

// Behaviours told that a system with the Callback stop action on their object stopped.
class ParticleSystemStopReceiver {
  public:
    virtual ~ParticleSystemStopReceiver() = default;
    virtual void OnParticleSystemStopped() = 0;
};

struct ParticleSystemMain {
    float duration = 5;
    bool loop = true;
    float startDelay = 0;
    float startLifetime = 5;
    bool playOnAwake = true;
    int32_t maxParticles = 1000;
    ParticleSystemStopAction stopAction = ParticleSystemStopAction::None;
    static void DeclareFields(RecordFields<ParticleSystemMain>& f);
};

struct ParticleBurst {
    float time = 0;  // seconds into the duration
    int32_t count = 30;
    static void DeclareFields(RecordFields<ParticleBurst>& f);
};

struct ParticleSystemEmission {
    bool enabled = true;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
    static void DeclareFields(RecordFields<ParticleSystemEmission>& f);
};

class ParticleSystem final : public Behaviour {
    STOREY_COMPONENT(ParticleSystem)

  public:
    ParticleSystemMain main;
    ParticleSystemEmission emission;

    // Starts (or, while playing, goes on); a paused system resumes. With children, the
    // active systems below it too.
    void Play(bool withChildren = true);
    // Stops emitting; StopEmittingAndClear also removes the particles, so the system
    // stops at its next update.
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    // Removes the particles (the system keeps playing).
    void Clear(bool withChildren = true);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    int32_t particleCount() const { return static_cast<int32_t>(ages_.size()); }
    // Seconds since it started playing (the clock the duration and delay are on).
    float time() const { return clock_; }
    // How many times the system has stopped (its stop action ran).
    uint64_t stopCount() const { return stopCount_; }

    // One update of `deltaSeconds` (the engine calls it once a frame; tools may call it).
    void Simulate(float deltaSeconds);

    // Fields: "main" {duration, loop, startDelay, startLifetime, playOnAwake,
    // maxParticles, stopAction}, "emission" {enabled, rateOverTime, bursts [{time, count}]}.
    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    template <typename F>
    void ForSystems(bool withChildren, F&& f);
    void PlaySelf();
    void Emit(int32_t count);
    void Stopped();

    std::vector<float> ages_;  // seconds each particle has left
    float clock_ = 0;
    float emitClock_ = 0;  // seconds into the current duration pass
    float rateCarry_ = 0;  // fraction of a particle owed by the rate
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    bool firstEmit_ = true;  // bursts at the very start of a pass fire
    uint64_t stopCount_ = 0;
};

}  // namespace engine
