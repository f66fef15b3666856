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

#include "base/testing/TempDir.h"
#include "define/GameDefine.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "resources/ResManager.h"

namespace restest {

namespace fs = std::filesystem;

using base::testing::TempDir;

inline constexpr const char* kText = "Assets/Res/Text/English.txt";
inline constexpr const char* kPrefab = "Assets/Prefabs/Room.prefab";
inline constexpr const char* kMissing = "Assets/Nothing/Here.txt";

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        ResManager::DestroyInstance();
        auto report =
            content::build::BuildContent(fs::path(STOREY_SOURCE_DIR) / "sample", dir.path() / "out");
        ASSERT_TRUE(report) << (report ? "" : report.error());
        built = report.value();
        fs::create_directories(dir.path() / "streaming");
        fs::rename(dir.path() / "out" / "aa", dir.path() / "streaming" / "aa");
        engine::EngineOptions options;
        options.persistentDataPath = dir.path() / "persistent";
        options.streamingAssetsPath = dir.path() / "streaming";
        options.loadSettingsFiles = false;
        engineInstance = std::make_unique<engine::Engine>(options);
        package = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
        auto init = package->InitializeAsync();
        ASSERT_TRUE(StepUntil([&] { return init.IsDone(); }));
        ASSERT_EQ(init.Status(), content::AsyncOperationStatus::Succeeded) << init.OperationException();
        init.Release();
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
        for (int i = 0; i < frames && !done(); ++i) {
            engineInstance->Step();
            if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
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

    TempDir dir;
    content::build::BuildReport built;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<content::Package> package;
    ResManager* res = nullptr;
};

}  // namespace restest
