// Device facts the engine simulates: the device identifier kept per data folder,
// system memory, the on-screen keyboard's area and the display height.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::Application;
using engine::Screen;

class DeviceFacts : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
    }
    void TearDown() override {
        engine::Log::SetConsoleEnabled(true);
    }
    // Options for an engine that keeps its persistent data in the given subfolder of root_. Two
    // engines given the same name share their stored data; different names keep them apart.
    engine::EngineOptions In(const char* folder) const {
        engine::EngineOptions o;
        o.persistentDataPath = root_ / folder;
        o.loadSettingsFiles = false;
        return o;
    }
    base::testing::TempDir temp_;
    // Initialised from temp_, so it has to stay declared after it: members are initialised in
    // declaration order.
    fs::path root_ = temp_.path();
};

TEST_F(DeviceFacts, DeviceIdentifierIsStablePerDataFolder) {
    std::string first;
    {
        engine::Engine e(In("a"));
        first = Application::deviceUniqueIdentifier();
        EXPECT_EQ(first.size(), 32u);
        EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(Application::deviceUniqueIdentifier(), first);
    }
    {
        // The first engine is gone by now, so an equal identifier must have been read back from
        // the data folder.
        engine::Engine e(In("a"));
        EXPECT_EQ(Application::deviceUniqueIdentifier(), first);
    }
    {
        engine::Engine e(In("b"));
        EXPECT_NE(Application::deviceUniqueIdentifier(), first);
    }
}

TEST_F(DeviceFacts, DamagedIdentifierFileIsReplaced) {
    fs::create_directories(root_ / "a");
    ASSERT_TRUE(base::WriteFileAtomic(root_ / "a" / ".device_id", "not an id"));
    std::string made;
    {
        engine::Engine e(In("a"));
        made = Application::deviceUniqueIdentifier();
        // The damaged text is 9 characters long, so a length of 32 shows it was not accepted. The
        // second engine below then shows that the replacement was saved.
        EXPECT_EQ(made.size(), 32u);
    }
    engine::Engine e(In("a"));
    EXPECT_EQ(Application::deviceUniqueIdentifier(), made);
}

TEST_F(DeviceFacts, SystemMemoryFromSimulationSettingOrHost) {
    engine::Engine e(In("a"));
    EXPECT_GT(Application::systemMemorySize(), 0);  // the host's
    e.settings().Set("app.system_memory_mb", "3072");
    EXPECT_EQ(Application::systemMemorySize(), 3072);
    Application::SetSystemMemorySize(2048);
    EXPECT_EQ(Application::systemMemorySize(), 2048);
    // A negative size drops the simulated value, and the setting of 3072 shows through again. The
    // simulated value ranks above the setting, and the setting above the host's figure.
    Application::SetSystemMemorySize(-1);
    EXPECT_EQ(Application::systemMemorySize(), 3072);
}

TEST_F(DeviceFacts, KeyboardAreaAndDisplayHeight) {
    engine::Engine e(In("a"));
    EXPECT_EQ(Screen::keyboardArea().height, 0.0f);
    Screen::SetKeyboardArea({0, 0, 1080, 700});
    EXPECT_EQ(Screen::keyboardArea().height, 700.0f);

    EXPECT_EQ(Screen::displaySystemHeight(), Screen::height());
    Screen::SetResolution(720, 1280);
    EXPECT_EQ(Screen::displaySystemHeight(), 1280);
    // Zero is kept as a real height, while -1 removes the override and the value follows the
    // resolution again, here 1280.
    Screen::SetDisplaySystemHeight(0);
    EXPECT_EQ(Screen::displaySystemHeight(), 0);
    Screen::SetDisplaySystemHeight(-1);
    EXPECT_EQ(Screen::displaySystemHeight(), 1280);
}

}  // namespace
