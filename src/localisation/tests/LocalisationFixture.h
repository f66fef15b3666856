#pragma once
// A fresh engine per test over the sample content (packed once per test program,
// with the text tables of tests/content laid over it: German.txt has more keys than
// values, French.txt repeats a key, Japanese.txt is not valid JSON, and there is no
// Italy.txt), the content package, and fresh ResManager and LocalizationManager.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "base/testing/TempDir.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "localisation/LocalizationManager.h"
#include "resources/ResManager.h"

namespace loctest {

namespace fs = std::filesystem;

using base::testing::TempDir;

// The packed content: <dir>/aa is the streaming-assets content.
inline const fs::path& BuiltContent() {
    static TempDir dir;
    static bool built = [] {
        auto report = content::build::BuildContent(fs::path(STOREY_SOURCE_DIR) / "sample", dir.path(),
                                                   {fs::path(STOREY_TEST_DATA_DIR) / "tests" / "content"});
        if (!report) ADD_FAILURE() << report.error();
        return report.ok();
    }();
    (void)built;
    return dir.path();
}

inline std::string TableJson(const std::string& keys, const std::string& values) {
    return R"({"keys": [)" + keys + R"(], "values": [)" + values + "]}";
}

class LocalisationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        LocalizationManager::DestroyInstance();
        ResManager::DestroyInstance();
        StartEngine();
        package = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
        auto init = package->InitializeAsync();
        ASSERT_TRUE(StepUntil([&] { return init.IsDone(); }));
        ASSERT_EQ(init.Status(), content::AsyncOperationStatus::Succeeded) << init.OperationException();
        init.Release();
        res = ResManager::Instance();
        loc = LocalizationManager::Instance();
    }
    void TearDown() override {
        LocalizationManager::DestroyInstance();
        ResManager::DestroyInstance();
        package.reset();
        engineInstance.reset();
        engine::Log::SetConsoleEnabled(true);
    }

    // A new engine over the same folders (the next start of the application).
    void StartEngine() {
        engineInstance.reset();
        engine::EngineOptions options;
        options.persistentDataPath = dir.path() / "persistent";
        options.streamingAssetsPath = BuiltContent();
        options.loadSettingsFiles = false;
        engineInstance = std::make_unique<engine::Engine>(options);
    }

    // Frames with the scheduler's pump (ResManager::OnUpdate) until `done`.
    bool StepUntil(const std::function<bool()>& done, int frames = 5000) {
        for (int i = 0; i < frames && !done(); ++i) {
            if (res) res->OnUpdate();
            engineInstance->Step();
            if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    // Until no text table load is pending.
    bool Settle() {
        return StepUntil([&] { return !loc->IsLoading(); });
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (res) res->OnUpdate();
            engineInstance->Step();
        }
    }
    size_t HeldByManager() const {
        return res->ReferAssetInfoCount(AssetOwner(loc)) + res->ObjectAssetCount(AssetOwner(loc));
    }

    TempDir dir;
    std::unique_ptr<engine::Engine> engineInstance;
    std::unique_ptr<content::Package> package;
    ResManager* res = nullptr;
    LocalizationManager* loc = nullptr;
};

}  // namespace loctest
