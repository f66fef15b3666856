#pragma once
// Calls a callback that may be empty, so that one that throws ends only itself:
// the failure is logged and the caller (a load routine, a record) goes on with its
// own bookkeeping. Script callbacks are protected by the bridge already.
#include <exception>
#include <utility>

#include "engine/core/Log.h"

namespace resources_detail {

template <typename Fn, typename... Args>
void CallSafely(const Fn& fn, Args&&... args) {
    if (!fn) return;
    try {
        fn(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Exception, "Asset callback failed: {0}", e.what());
    }
}

}  // namespace resources_detail
