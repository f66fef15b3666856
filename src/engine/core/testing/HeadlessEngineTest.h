#pragma once
// A GoogleTest fixture with a headless engine of its own: made before each test with
// the console quiet and no "storey.toml" read, gone after it. A fixture that needs
// other folders overrides AdjustOptions; a test that needs a second engine calls
// StartEngine (the current one goes first, as only one engine lives at a time).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine::testing {

class HeadlessEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        StartEngine();
    }
    void TearDown() override {
        engine_.reset();
        Log::SetConsoleEnabled(true);
    }

    void StartEngine() {
        engine_.reset();
        EngineOptions options;
        options.loadSettingsFiles = false;
        AdjustOptions(options);
        engine_ = std::make_unique<Engine>(options);
    }
    virtual void AdjustOptions(EngineOptions&) {}

    std::unique_ptr<Engine> engine_;
};

}  // namespace engine::testing
