#pragma once
// ParticleController: plays its object's particle system once or with callbacks for
// the first particle and the end, and works out how long an effect lasts.
//
//   controller->PlayWithAction([] { /* the effect ended */ });
//   controller->AddStartCallback([] { /* its first particle appeared */ });
//   float seconds = controller->GetLength();           // -1: it loops
//
// The end callback comes from the system's stop report: setting one switches the
// system's stop action to Callback and its looping off. The first-particle callback
// fires once, in the first update that sees the particle count rise. Both are also
// lists that code can add to and remove from (AddEndListener, AddSpawnListener);
// setting the end callback (AddEndCallback, PlayOnce, PlayWithAction) replaces the
// whole end list. Without a particle system the operations change nothing there.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/Component.h"

// A callback list: set (replacing all), add and remove by id, called in order.
class ParticleCallbacks {
  public:
    using Callback = std::function<void()>;
    void Set(Callback cb);
    uint64_t Add(Callback cb);
    void Remove(uint64_t id);
    void Clear() { items_.clear(); }
    bool empty() const { return items_.empty(); }
    // Calls a copy of the list (a callback may change it).
    void Invoke() const;

  private:
    std::vector<std::pair<uint64_t, Callback>> items_;
    uint64_t next_ = 1;
};

class ParticleController : public engine::Behaviour, public engine::ParticleSystemStopReceiver {
    STOREY_COMPONENT(ParticleController)

  public:
    using Callback = std::function<void()>;

    ParticleCallbacks callback;  // the end callback
    ParticleCallbacks onSpawn;   // the first-particle callback
    int32_t _numberOfParticles = 0;

    void PlayOnce();
    void PlayWithAction(Callback cb);
    void StartPlayingParticle();
    void DisableParticle();
    void AddEndCallback(Callback cb);
    void AddStartCallback(Callback cb);
    // Seconds until the effect in this subtree ends; -1 when a system of it loops.
    float GetLength() const;

    void OnParticleSystemStopped() override;

  protected:
    void Update() override;
};
