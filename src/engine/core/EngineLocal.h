#pragma once
// engine::EngineLocal<T>: a value that belongs to the running engine. The first
// access under a new engine (or with none) starts from a fresh T, so class-wide
// state kept in one never leaks from one engine into the next (tests create many).
//
//   DefineState& State() {
//       static engine::EngineLocal<DefineState> state;
//       return state.get();
//   }
#include <cstdint>

#include "engine/core/Engine.h"

namespace engine {

template <class T>
class EngineLocal {
  public:
    T& get() {
        const Engine* current = Engine::Current();
        const uint64_t serial = current ? current->serial() : 0;
        if (!started_ || serial != serial_) {
            value_ = T{};
            serial_ = serial;
            started_ = true;
        }
        return value_;
    }

  private:
    bool started_ = false;
    uint64_t serial_ = 0;
    T value_{};
};

}  // namespace engine
