#pragma once
// The screen of the current engine: size in pixels, safe area, dots per inch and the
// sleep setting. All settable, so tests can play any device. Without an engine the
// reads give the defaults below.
#include "engine/core/Math.h"

namespace engine {

// Screen::sleepTimeout values.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

struct ScreenState {
    int width = 1080;
    int height = 1920;
    float dpi = 440;
    Rect safeArea{0, 0, 1080, 1920};
    bool safeAreaSet = false;  // false: the safe area follows the full screen
    int sleepTimeout = SleepTimeout::SystemSetting;
    Rect keyboardArea{};            // the on-screen keyboard's area; zero while hidden
    int displaySystemHeight = -1;   // -1: follows the screen height
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    // In pixels, origin at the bottom-left corner.
    static Rect safeArea();
    static int sleepTimeout();
    static void SetSleepTimeout(int value);

    // Device simulation. SetResolution keeps an explicitly set safe area; without one
    // the safe area is the whole screen.
    static void SetResolution(int width, int height);
    static void SetSafeArea(const Rect& area);
    static void ResetSafeArea();
    static void SetDpi(float dpi);

    // The on-screen keyboard's area in screen pixels (origin bottom-left); a zero rect
    // while no keyboard is shown. Set by tests to play a keyboard opening and closing.
    static Rect keyboardArea();
    static void SetKeyboardArea(const Rect& area);

    // The main display's native height in pixels. Follows the screen height unless set;
    // may be set to 0 (a headless display). A negative value follows the screen again.
    static int displaySystemHeight();
    static void SetDisplaySystemHeight(int height);
};

}  // namespace engine
