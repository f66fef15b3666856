#pragma once
// engine::Animator: the state-machine animation component, as far as the framework
// drives it: named integer parameters that its state machine reads.
//
//   auto* animator = go->AddComponent<engine::Animator>();
//   animator->AddInteger("Action");          // or declared in an object tree
//   animator->SetInteger("Action", 3);
//
// Setting a parameter the animator does not have logs a warning and changes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct AnimatorParameter {
    std::string name;
    int32_t value = 0;
    static void DeclareFields(RecordFields<AnimatorParameter>& f) {
        f.Add("name", &AnimatorParameter::name);
        f.Add("value", &AnimatorParameter::value);
    }
};

class Animator final : public Behaviour {
    STOREY_COMPONENT(Animator)

  public:
    // Adds the parameter (kept when it exists).
    void AddInteger(std::string_view name, int32_t value = 0);
    bool HasParameter(std::string_view name) const;
    // 0 for a parameter it does not have.
    int32_t GetInteger(std::string_view name) const;
    void SetInteger(std::string_view name, int32_t value);
    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    // How many times a parameter was set (tools and tests see what the game drove).
    uint64_t setCount() const { return setCount_; }

    // Fields: "parameters" [{"name", "value"}].
    static void DeclareFields(FieldList& f);

  private:
    std::vector<AnimatorParameter> parameters_;
    uint64_t setCount_ = 0;
};

}  // namespace engine
