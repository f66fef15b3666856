#pragma once
// A fresh engine per test with its own data folders, the boot module's types and
// templates, and a recording device so tracked events can be read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/testing/TempDir.h"
#include "boot/BuiltinTemplates.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/RecordingDevice.h"
#include "resources/ResManager.h"
#include "sdk/ServiceJournal.h"

namespace boot_test {

namespace fs = std::filesystem;

class BootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        if (ResManager::HasInstance()) ResManager::DestroyInstance();  // a fresh resource queue per test
        engine::Log::SetEnabled(true);
        fs::create_directories(dir_ / "streaming" / "aa");
        fs::create_directories(dir_ / "persistent");
        Game::RegisterBootTypes();
        StartEngine();
    }
    // A new engine over the same folders (class-wide values start fresh).
    void StartEngine() {
        engine_.reset();
        engine::EngineOptions options;
        options.persistentDataPath = dir_ / "persistent";
        options.streamingAssetsPath = dir_ / "streaming";
        options.loadSettingsFiles = false;
        options.scenesPath = fs::path(STOREY_SOURCE_DIR) / "sample" / "Scenes";
        engine_ = std::make_unique<engine::Engine>(options);
        RecordingDevice::Install();
    }
    void TearDown() override {
        engine_.reset();
        if (ResManager::HasInstance()) ResManager::DestroyInstance();
        engine::Log::SetEnabled(true);
        engine::Log::SetConsoleEnabled(true);
    }

    // The build's version record ("aa/version.txt" in the streaming assets).
    void WriteVersionRecord(const std::string& text) {
        std::ofstream(dir_ / "streaming" / "aa" / "version.txt") << text;
    }

    // "wa,init {...}" for each event the device was asked to track, in order.
    static std::vector<std::string> Tracked() {
        std::vector<std::string> out;
        for (const auto& e : Game::SDK::ServiceJournal::Current().EntriesOf("device")) {
            if (e.call == "Track" && e.args.size() == 2) out.push_back(e.args[0] + " " + e.args[1]);
        }
        return out;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine_->Step(1.0f / 60.0f);
    }

    base::testing::TempDir temp_;
    fs::path dir_ = temp_.path();
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace boot_test
