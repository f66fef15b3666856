/*
 * Builds and takes down the world a ResManager test runs in and lets the test move it forward.
 * SetUp removes any earlier manager, starts the engine and package, and takes the new manager
 * last; TearDown goes the other way, so the manager is gone before the package and engine it works
 * on. Tests drive two separate things: OnUpdate for the manager's queue and engine frames for the
 * loads. Step and StepUntil run frames only, while PumpAndStep does both.
 */
#pragma once
// A fresh engine per test with the sample content packed into its streaming
// assets folder, the content package over it, and a fresh ResManager.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "base/testing/TempDir.h"
#include "define/GameDefine.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "content/testing/EngineWithContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/StepUntil.h"
#include "resources/ResManager.h"

namespace restest {

namespace fs = std::filesystem;

using base::testing::TempDir;

inline constexpr const char* kText = "Assets/Res/Text/English.txt";
inline constexpr const char* kPrefab = "Assets/Prefabs/Room.prefab";
// Loads of this address are expected to fail, so the sample content must not gain a file there.
inline constexpr const char* kMissing = "Assets/Nothing/Here.txt";

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ResManager::DestroyInstance();
        auto world = content::testing::StartEngineWithContent(fs::path(STOREY_SOURCE_DIR) / "sample", dir.path());
        // A failure here leaves SetUp early with res still null; the resets in TearDown also work
        // on empty pointers.
        ASSERT_TRUE(world) << world.error();
        built = std::move(world->built);
        engineInstance = std::move(world->engine);
        package = std::move(world->package);
        res = ResManager::Instance();
    }
    void TearDown() override {
        ResManager::DestroyInstance();
        package.reset();
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    // Engine frames (the package runs in their EarlyUpdate) until `done`.
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        return engine::testing::StepUntil(*engineInstance, done, frames);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engineInstance->Step();
    }
    // The scheduler's part: the pump, then a frame.
    void PumpAndStep() {
        res->OnUpdate();
        engineInstance->Step();
    }

    const content::build::BuiltBundle* Bundle(const std::string& name) const {
        for (const auto& b : built.bundles)
            if (b.name == name) return &b;
        return nullptr;
    }
    size_t LiveOperations() const { return package->ResourceManager().LiveOperationCount(); }

    // Declared first and so destroyed last, after the engine and package that were started over
    // this folder.
    TempDir dir;
    content::build::BuildReport built;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<content::Package> package;
    ResManager* res = nullptr;
};

}  // namespace restest
