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
};

}  // namespace engine
