#include "common/CoolDownBtnItem.h"

#include "engine/core/Time.h"

namespace Common::Utils {

CoolDownBtnItem::CoolDownBtnItem(engine::Button* btn)
    : _btnObj(btn), _clickTime(engine::Time::realtimeSinceStartupAsDouble()) {}

bool CoolDownBtnItem::CheckIsCoolDown() const {
    // A hair of tolerance: 0.3 seconds made of frame steps may add up to 0.29999999.
    return engine::Time::realtimeSinceStartupAsDouble() - _clickTime >= kCoolDownSeconds - 1e-9;
}

bool CoolDownBtnItem::IsSelfBtn(const engine::Button* btn) const {
    if (!btn) return false;
    return _btnObj == engine::Handle<engine::Button>(btn);
}

}  // namespace Common::Utils
