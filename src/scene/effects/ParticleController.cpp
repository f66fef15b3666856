/*
 * Drives one object's particle system and turns its progress into two callback lists, one for the
 * first particle and one for the end. Update polls the particle count, and on a rise it empties
 * the start list and fires it; the stop report fires the end list, which stays registered for the
 * next run. PlayOnce and PlayWithAction set the end callback before they start the system, because
 * setting it also changes the stop action and looping.
 */
#include "scene/effects/ParticleController.h"

#include <algorithm>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"

// ---- ParticleCallbacks ---------------------------------------------------------------------

void ParticleCallbacks::Set(Callback cb) {
    items_.clear();
    Add(std::move(cb));
}

uint64_t ParticleCallbacks::Add(Callback cb) {
    // Ids start at 1 and are not reused after a removal, so 0 can mean that nothing was added, and
    // Remove(0) matches no entry.
    if (!cb) return 0;
    const uint64_t id = next_++;
    items_.emplace_back(id, std::move(cb));
    return id;
}

void ParticleCallbacks::Remove(uint64_t id) {
    std::erase_if(items_, [id](const auto& item) { return item.first == id; });
}

void ParticleCallbacks::Invoke() const {
    const auto calls = items_;
    for (const auto& [id, cb] : calls) {
        try {
            cb();
        } catch (const std::exception& e) {
            engine::Log::Format(engine::LogLevel::Exception, "ParticleController callback threw: {0}", e.what());
        }
    }
}

// ---- ParticleController --------------------------------------------------------------------

void ParticleController::Update() {
    engine::ParticleSystem* ps = GetComponent<engine::ParticleSystem>();
    if (!ps) return;
    const int32_t count = ps->particleCount();
    if (count > _numberOfParticles && !onSpawn.empty()) {
        // The list is copied and emptied before the calls, so a callback that registers a new
        // start callback keeps it for a later rise.
        const ParticleCallbacks fire = onSpawn;  // once per registration
        onSpawn.Clear();
        engine::Handle<ParticleController> self(this);
        fire.Invoke();
        // A callback may have destroyed this controller; the handle tells, and the count below
        // must not be written then.
        if (!self.get()) return;
    }
    _numberOfParticles = count;
}

void ParticleController::AddEndCallback(Callback cb) {
    if (engine::ParticleSystem* ps = GetComponent<engine::ParticleSystem>()) {
        ps->main.stopAction = engine::ParticleSystemStopAction::Callback;
        ps->main.loop = false;
    }
    callback.Set(std::move(cb));
}

void ParticleController::AddStartCallback(Callback cb) {
    onSpawn.Set(std::move(cb));
}

void ParticleController::StartPlayingParticle() {
    gameObject()->SetActive(true);
    if (engine::ParticleSystem* ps = GetComponent<engine::ParticleSystem>()) ps->Play(true);
}

void ParticleController::DisableParticle() {
    gameObject()->SetActive(false);
}

void ParticleController::PlayOnce() {
    engine::Handle<ParticleController> self(this);
    AddEndCallback([self] {
        if (ParticleController* c = self.get()) c->DisableParticle();
    });
    StartPlayingParticle();
}

void ParticleController::PlayWithAction(Callback cb) {
    AddEndCallback(std::move(cb));
    StartPlayingParticle();
}

void ParticleController::OnParticleSystemStopped() {
    engine::RunReport::Summary("particles", "particle effect '" + gameObject()->name() + "' ended");
    callback.Invoke();  // nothing when no end callback is set
}

float ParticleController::GetLength() const {
    float length = 0;
    for (const engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(false)) {
        if (!ps->emission.enabled) continue;
        if (ps->main.loop) return -1;
        // With delay 0.5, duration 2 and lifetime 1, a system with a rate lasts 0.5 + 2 = 2.5
        // seconds, and one with rate 0 lasts 0.5 + 1 = 1.5. The longest system in the subtree
        // decides.
        const float lasting = ps->emission.rateOverTime <= 0 ? ps->main.startLifetime
                                                               : std::max(ps->main.duration, ps->main.startLifetime);
        length = std::max(length, ps->main.startDelay + lasting);
    }
    return length;
}
