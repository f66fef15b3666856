/*
 * Drives simulated input and device settings and checks what game code reads back. Injected input
 * is queued until the next Step applies it, so the input tests inject, step a frame and then read
 * Input. Screen, Application and LayerMask changes are read back without a Step.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace enginetest {
namespace {

using engine::Input;
using engine::InputInjector;
using engine::KeyCode;
using engine::TouchPhase;

class InputTests : public EngineTest {};

TEST_F(InputTests, TouchPhasesAcrossFrames) {
    InputInjector::TouchBegan(3, {10, 10});
    EXPECT_EQ(Input::touchCount(), 0);  // applied at the next frame
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    Step();
    // No event came for the finger this frame, so it stays listed and its phase falls from Began
    // to Stationary.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    InputInjector::TouchMoved(3, {15, 12});
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the move since the previous frame: (15, 12) minus (10, 10) is (5, 2).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (engine::Vector2{5, 2}));
    InputInjector::TouchEnded(3, {15, 12});
    InputInjector::TouchBegan(4, {1, 1});
    Step();
    // An ended touch is still reported for the one frame that shows Ended, so both fingers count
    // here.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::touchCount(), 1);  // the ended finger is gone
    // GetTouch takes a position in the list, not a finger id: finger 4 moves from index 1 to 0
    // once finger 3 has gone.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTests, MouseButtonsAxesAndKeys) {
    // This first move sets a known starting point, so the delta checked after the second one is
    // exact.
    InputInjector::MoveMouse({100, 100});
    Step();
    InputInjector::MoveMouse({130, 90});
    InputInjector::PressMouse(0);
    InputInjector::Scroll(0.5f);
    InputInjector::PressKey(KeyCode::Escape);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // Mouse axes read a tenth of the pixel delta: 130 - 100 = 30 gives 3.0, and 90 - 100 = -10
    // gives -1.0.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.5f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::anyKeyDown());
    Step();
    // The Down queries hold for the frame of the press, while GetMouseButton and GetKey stay true
    // until the release.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    InputInjector::ReleaseMouse(0);
    InputInjector::ReleaseKey(KeyCode::Escape);
    InputInjector::SetAxis("Mouse X", 2.0f);
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);  // an injected axis wins, for one frame
    Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTests, DeviceSettings) {
    EXPECT_EQ(engine::Screen::width(), 1080);
    engine::Screen::SetResolution(1080, 1890);
    EXPECT_EQ(engine::Screen::safeArea(), (engine::Rect{0, 0, 1080, 1890}));  // follows the screen
    engine::Screen::SetSafeArea({0, 60, 1080, 1800});
    engine::Screen::SetResolution(1080, 1920);
    // Once set explicitly, the safe area no longer follows the resolution.
    EXPECT_EQ(engine::Screen::safeArea(), (engine::Rect{0, 60, 1080, 1800}));
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(engine::Screen::sleepTimeout(), -1);

    EXPECT_EQ(engine::Application::systemLanguageName(), "English");
    engine::Application::SetSystemLanguage(engine::SystemLanguage::Chinese);
    EXPECT_EQ(engine::Application::systemLanguageName(), "Chinese");
    EXPECT_EQ(engine::SystemLanguageFromName("ChineseTraditional"), engine::SystemLanguage::ChineseTraditional);
    EXPECT_EQ(engine::Application::platform(), engine::RuntimePlatform::Android);
    engine::Application::OpenURL("https://example.invalid/store");
    EXPECT_EQ(engine::Application::openedUrls(), std::vector<std::string>{"https://example.invalid/store"});
    EXPECT_FALSE(engine::Application::persistentDataPath().empty());
    // No trailing slash, so callers can append "/name" without doubling it.
    EXPECT_NE(engine::Application::persistentDataPath().back(), '/');
    EXPECT_EQ(engine::LayerMask::NameToLayer("Ignore Raycast"), 2);
    engine::LayerMask::SetLayerName(10, "Ground");
    // The unknown name adds no bit: layers 10 and 5 give 1024 + 32 = 1056.
    EXPECT_EQ(engine::LayerMask::GetMask({"Ground", "UI", "Nope"}), (1 << 10) | (1 << 5));
}

}  // namespace
}  // namespace enginetest
