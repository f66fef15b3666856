#pragma once
// Input: what components read each frame (Input::GetTouch, GetMouseButtonDown,
// GetAxis("Mouse X"), GetKeyDown ...) and how tests inject it (InputInjector).
//
// Injected events are queued and applied at the start of the next Engine::Step, so
// a whole frame sees one consistent state:
// - touches: TouchBegan/TouchMoved/TouchEnded/TouchCanceled give that phase for the
//   frame; a finger with no event in a frame is Stationary; an ended or canceled
//   finger is gone the frame after.
// - mouse: buttons report Down in the frame they were pressed, Up in the frame they
//   were released, held in between. "Mouse X"/"Mouse Y" are the mouse movement of the
//   frame times 0.1 unless set with SetAxis; "Mouse ScrollWheel" is the injected scroll.
// - keys: Down/Up in the frame of the press/release, held in between.
// - SetAxis values last one frame.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

enum class KeyCode {
    None, Backspace, Tab, Return, Escape, Space, Delete,
    UpArrow, DownArrow, RightArrow, LeftArrow,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// The mouse buttons (0 left, 1 right, 2 middle) and the key codes input keeps state for.
inline bool IsMouseButton(int button) { return button >= 0 && button < 3; }
inline bool IsKeyCode(KeyCode key) { return key > KeyCode::None && key < KeyCode::Count; }

struct InputState {
    struct Pending {
        enum class Kind { Touch, MouseMove, MouseDown, MouseUp, Scroll, KeyDown, KeyUp, Axis } kind;
        int id = 0;
        TouchPhase phase = TouchPhase::Began;
        Vector2 position;
        float value = 0;
        std::string axis;
    };
    std::vector<Pending> pending;

    // the frame's state
    std::vector<Touch> touches;
    Vector2 mousePosition;
    Vector2 mouseDelta;
    Vector2 scroll;
    bool mouseHeld[3] = {false, false, false};
    bool mouseDown[3] = {false, false, false};
    bool mouseUp[3] = {false, false, false};
    bool keyHeld[static_cast<int>(KeyCode::Count)] = {};
    bool keyDown[static_cast<int>(KeyCode::Count)] = {};
    bool keyUp[static_cast<int>(KeyCode::Count)] = {};
    std::map<std::string, float, std::less<>> axes;

    // Applies the queued events (the engine's input phase).
    void BeginFrame();
};

class Input {
public:
    static int touchCount();
    // Null-safe: an index out of range gives a default Touch.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported() { return true; }

    static Vector2 mousePosition();
    static Vector2 mouseScrollDelta();
    // 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // "Mouse X", "Mouse Y", "Mouse ScrollWheel", or any axis set with SetAxis; 0 otherwise.
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey();
    static bool anyKeyDown();
};

// Test and tool injection into the current engine (applied at the next Step).
class InputInjector {
public:
    static void TouchBegan(int fingerId, Vector2 position) { Touch(fingerId, TouchPhase::Began, position); }
    static void TouchMoved(int fingerId, Vector2 position) { Touch(fingerId, TouchPhase::Moved, position); }
    static void TouchStationary(int fingerId, Vector2 position) { Touch(fingerId, TouchPhase::Stationary, position); }
    static void TouchEnded(int fingerId, Vector2 position) { Touch(fingerId, TouchPhase::Ended, position); }
    static void TouchCanceled(int fingerId, Vector2 position) { Touch(fingerId, TouchPhase::Canceled, position); }
    static void Touch(int fingerId, TouchPhase phase, Vector2 position);

    static void MoveMouse(Vector2 position);
    static void PressMouse(int button);
    static void ReleaseMouse(int button);
    static void Scroll(float delta);
    static void PressKey(KeyCode key);
    static void ReleaseKey(KeyCode key);
    // The axis reads `value` for the next frame only.
    static void SetAxis(std::string_view name, float value);
};

}  // namespace engine
