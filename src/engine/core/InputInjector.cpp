// InputInjector: queues input events for the current engine's next frame.
#include "engine/core/Engine.h"

namespace engine {

namespace {
// Turns each accepted call into one Pending event at the back of the current engine's queue, so
// events keep their call order. What Input reports stays as it was until InputState::BeginFrame
// applies the queue.
Engine* E() { return Engine::Current(); }
void Queue(InputState::Pending p) {
    // Without an engine the event is dropped, not kept for a later one.
    if (Engine* e = E()) e->input().pending.push_back(std::move(p));
}
}  // namespace

void InputInjector::Touch(int fingerId, TouchPhase phase, Vector2 position) {
    // Only the kind has no default, so it is given here; fields left unset keep theirs.
    InputState::Pending p{InputState::Pending::Kind::Touch};
    p.id = fingerId;
    p.phase = phase;
    p.position = position;
    Queue(std::move(p));
}
void InputInjector::MoveMouse(Vector2 position) {
    InputState::Pending p{InputState::Pending::Kind::MouseMove};
    p.position = position;
    Queue(std::move(p));
}
void InputInjector::PressMouse(int button) {
    // Other buttons are ignored silently, so a queued id is 0 to 2.
    if (!IsMouseButton(button)) return;
    InputState::Pending p{InputState::Pending::Kind::MouseDown};
    p.id = button;
    Queue(std::move(p));
}
void InputInjector::ReleaseMouse(int button) {
    if (!IsMouseButton(button)) return;
    InputState::Pending p{InputState::Pending::Kind::MouseUp};
    p.id = button;
    Queue(std::move(p));
}
void InputInjector::Scroll(float delta) {
    InputState::Pending p{InputState::Pending::Kind::Scroll};
    p.value = delta;
    Queue(std::move(p));
}
void InputInjector::PressKey(KeyCode key) {
    if (!IsKeyCode(key)) return;
    InputState::Pending p{InputState::Pending::Kind::KeyDown};
    // The same number indexes the key arrays that Input reads.
    p.id = static_cast<int>(key);
    Queue(std::move(p));
}
void InputInjector::ReleaseKey(KeyCode key) {
    if (!IsKeyCode(key)) return;
    InputState::Pending p{InputState::Pending::Kind::KeyUp};
    p.id = static_cast<int>(key);
    Queue(std::move(p));
}
void InputInjector::SetAxis(std::string_view name, float value) {
    InputState::Pending p{InputState::Pending::Kind::Axis};
    // Copied because the event outlives this call, and the caller's text may not.
    p.axis = std::string(name);
    p.value = value;
    Queue(std::move(p));
}

}  // namespace engine
