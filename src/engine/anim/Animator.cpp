/*
 * Keeps an animator's integer parameters in one list, searched front to back by exact name; adding
 * never overwrites a value and setting never creates one.
 */
#include "engine/anim/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void Animator::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("parameters", &Animator::parameters_);
}

void Animator::AddInteger(std::string_view name, int32_t value) {
    // Calling AddInteger("Action", 0) after SetInteger("Action", 3) leaves 3.
    if (HasParameter(name)) return;
    parameters_.push_back({std::string(name), value});
}

bool Animator::HasParameter(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return true;
    return false;
}

int32_t Animator::GetInteger(std::string_view name) const {
    for (const auto& p : parameters_)
        if (p.name == name) return p.value;
    return 0;
}

void Animator::SetInteger(std::string_view name, int32_t value) {
    for (auto& p : parameters_) {
        if (p.name == name) {
            p.value = value;
            // Counts writes that found their parameter, even when the value stays the same.
            ++setCount_;
            return;
        }
    }
    Log::Format(LogLevel::Warning, "Animator on '{0}' has no parameter '{1}'", gameObject()->name(), name);
}

}  // namespace engine
