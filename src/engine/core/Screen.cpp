// Screen: the current engine's screen size, safe area, dpi and keyboard area.
#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Looked up anew on each call, so reads follow whichever engine is current; null without one,
// which every caller tests.
Engine* E() { return Engine::Current(); }
}  // namespace

int Screen::width() { return E() ? E()->screen().width : ScreenState{}.width; }
int Screen::height() { return E() ? E()->screen().height : ScreenState{}.height; }
float Screen::dpi() { return E() ? E()->screen().dpi : ScreenState{}.dpi; }
Rect Screen::safeArea() {
    if (!E()) return ScreenState{}.safeArea;
    const ScreenState& s = E()->screen();
    // Built from the current size, not the stored rect: after SetResolution(800, 600) this gives
    // {0, 0, 800, 600}.
    if (!s.safeAreaSet) return Rect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    return s.safeArea;
}
int Screen::sleepTimeout() { return E() ? E()->screen().sleepTimeout : SleepTimeout::SystemSetting; }
void Screen::SetSleepTimeout(int value) {
    if (E()) E()->screen().sleepTimeout = value;
}
void Screen::SetResolution(int width, int height) {
    if (!E()) return;
    // Sizes below 1 become 1, so SetResolution(0, -5) leaves a 1 by 1 screen.
    E()->screen().width = std::max(width, 1);
    E()->screen().height = std::max(height, 1);
}
void Screen::SetSafeArea(const Rect& area) {
    if (!E()) return;
    E()->screen().safeArea = area;
    E()->screen().safeAreaSet = true;
}
void Screen::ResetSafeArea() {
    // The stored rect stays but is not read again until SetSafeArea raises the flag.
    if (E()) E()->screen().safeAreaSet = false;
}
void Screen::SetDpi(float dpi) {
    if (E()) E()->screen().dpi = dpi;
}
Rect Screen::keyboardArea() { return E() ? E()->screen().keyboardArea : Rect{}; }
void Screen::SetKeyboardArea(const Rect& area) {
    if (E()) E()->screen().keyboardArea = area;
}
int Screen::displaySystemHeight() {
    if (!E()) return ScreenState{}.height;
    const ScreenState& s = E()->screen();
    // Only a negative value means "follow the screen", because 0 is a height of its own.
    return s.displaySystemHeight < 0 ? s.height : s.displaySystemHeight;
}
void Screen::SetDisplaySystemHeight(int height) {
    if (E()) E()->screen().displaySystemHeight = height < 0 ? -1 : height;
}

}  // namespace engine
