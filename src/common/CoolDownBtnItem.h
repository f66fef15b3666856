#pragma once
// Common::Utils::CoolDownBtnItem: the record of one button press, kept by the scene
// helper library to ignore a second press of the same button that follows too soon
// (double-click protection). A record counts as expired 0.3 seconds of real time
// (unscaled, so a paused game still lets it expire) after it was made.
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace Common::Utils {

class CoolDownBtnItem {
  public:
    static constexpr double kCoolDownSeconds = 0.3;

    // Remembers the button and the current real time since start.
    explicit CoolDownBtnItem(engine::Button* btn);

    // True once at least 0.3 seconds of real time have passed since the record was made.
    bool CheckIsCoolDown() const;
    // True when `btn` is the very button of this record (the same object, not just an
    // equal hash code; a destroyed button matches only itself).
    bool IsSelfBtn(const engine::Button* btn) const;

    engine::Button* button() const { return _btnObj.get(); }
    double clickTime() const { return _clickTime; }

  private:
    engine::Handle<engine::Button> _btnObj;
    // Seconds since start, kept in double so long sessions keep sub-millisecond steps.
    double _clickTime = 0;
};

}  // namespace Common::Utils
