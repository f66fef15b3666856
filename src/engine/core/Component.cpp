/*
 * Answers a component's questions from the object it is attached to, and passes enabling and
 * coroutine work on to that object's engine. A component without an object gets null, empty
 * strings or false.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    return gameObject_ ? gameObject_->name() : kNone;
}

const std::string& Component::tag() const {
    static const std::string kNone;
    return gameObject_ ? gameObject_->tag() : kNone;
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the engine is called, so OnEnable and OnDisable already see the new value. On
    // an inactive object only the flag changes.
    enabled_ = enabled;
    if (!gameObject_ || !gameObject_->activeInHierarchy()) return;
    Engine* engine = gameObject_->engine_;
    if (enabled) {
        // A behaviour awaiting destruction is not woken again.
        if (!destroyPending_) engine->AwakeAndEnable(this);
    } else {
        engine->DisableBehaviour(this);
    }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    if (!routine.valid()) return {};
    // Only the object's activity is checked, so a disabled behaviour on an active object can still
    // start routines.
    if (!gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Format(LogLevel::Error, "Coroutine couldn't be started because the game object '{0}' is inactive!",
                    gameObject_ ? gameObject_->name() : std::string());
        return {};
    }
    return gameObject_->engine_->routines().Start(this, std::move(routine));
}

void Behaviour::StopCoroutine(const RoutineHandle& routine) {
    if (gameObject_) gameObject_->engine_->routines().Stop(routine, this);
}

void Behaviour::StopAllCoroutines() {
    if (gameObject_) gameObject_->engine_->routines().StopAll(this);
}

bool Behaviour::OnMessage(std::string_view, std::string_view) { return false; }

}  // namespace engine
