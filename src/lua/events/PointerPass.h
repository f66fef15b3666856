#pragma once
// What the pointer-event relays share: the hits under a pointer, and handing an
// event on to the objects among them.
#include <functional>
#include <vector>

#include "engine/ui/EventData.h"

namespace Framework::Lua {

// Every hit under the pointer position of `data`, topmost first, from the event
// system that sent it (the current one when it names none). Empty without one.
std::vector<engine::RaycastResult> HitsUnderPointer(const engine::PointerEventData& data);

// Marks one relay as handing an event on, so that an event handed back to it
// (two overlays, each passing to the other) is not handed on again.
class PassGuard {
  public:
    explicit PassGuard(bool& passing) : passing_(passing), entered_(!passing) { passing_ = true; }
    ~PassGuard() {
        if (entered_) passing_ = false;
    }
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;
    // False when the relay was already handing an event on.
    bool entered() const { return entered_; }

  private:
    bool& passing_;
    bool entered_;
};

}  // namespace Framework::Lua
