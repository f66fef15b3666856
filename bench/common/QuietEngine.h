#pragma once
// A default engine for a benchmark, with the console quiet while it lives.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace storeybench {

struct QuietEngine {
    QuietEngine() {
        engine::Log::SetConsoleEnabled(false);
        engine = std::make_unique<engine::Engine>();
    }
    ~QuietEngine() {
        engine.reset();
        engine::Log::SetConsoleEnabled(true);
    }
    QuietEngine(const QuietEngine&) = delete;
    QuietEngine& operator=(const QuietEngine&) = delete;
    std::unique_ptr<engine::Engine> engine;
};

}  // namespace storeybench
