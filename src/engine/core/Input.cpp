// Input: what components read of the current engine's input this frame.
#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Answers input queries from the current engine's InputState, looked up again on each call through
// In(), so nothing is cached here. Queries change nothing. Without a current engine they read an
// idle state: no touches, buttons, keys or axes.
Engine* E() { return Engine::Current(); }
// Has static lifetime because touches() hands out a reference into it when there is no engine.
const InputState kNoInput{};
const InputState& In() { return E() ? E()->input() : kNoInput; }
}  // namespace

int Input::touchCount() { return static_cast<int>(In().touches.size()); }
// The index is a place in this frame's list, not a fingerId: if finger 7 is the only touch,
// GetTouch(0) finds it and GetTouch(7) gives the default.
Touch Input::GetTouch(int index) {
    const auto& t = In().touches;
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return {};
    return t[static_cast<size_t>(index)];
}
const std::vector<Touch>& Input::touches() { return In().touches; }
Vector2 Input::mousePosition() { return In().mousePosition; }
Vector2 Input::mouseScrollDelta() { return In().scroll; }
// The range check must come first: it keeps button 3 from indexing past the array.
bool Input::GetMouseButton(int b) { return IsMouseButton(b) && In().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return IsMouseButton(b) && In().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return IsMouseButton(b) && In().mouseUp[b]; }
float Input::GetAxis(std::string_view name) {
    const InputState& s = In();
    // A set axis wins, even at 0. Otherwise a 30-pixel move right reads as 3.
    if (auto it = s.axes.find(name); it != s.axes.end()) return it->second;
    if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
    if (name == "Mouse ScrollWheel") return s.scroll.y;
    return 0.0f;
}
bool Input::GetKey(KeyCode k) { return IsKeyCode(k) && In().keyHeld[static_cast<int>(k)]; }
bool Input::GetKeyDown(KeyCode k) { return IsKeyCode(k) && In().keyDown[static_cast<int>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return IsKeyCode(k) && In().keyUp[static_cast<int>(k)]; }
bool Input::anyKey() {
    const InputState& s = In();
    return std::any_of(std::begin(s.keyHeld), std::end(s.keyHeld), [](bool b) { return b; }) ||
           std::any_of(std::begin(s.mouseHeld), std::end(s.mouseHeld), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    const InputState& s = In();
    return std::any_of(std::begin(s.keyDown), std::end(s.keyDown), [](bool b) { return b; }) ||
           std::any_of(std::begin(s.mouseDown), std::end(s.mouseDown), [](bool b) { return b; });
}

}  // namespace engine
