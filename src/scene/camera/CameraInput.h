#pragma once
// What the follow camera and the free-moving camera share about input: whether the
// pointer is busy with the UI this frame, the screen's dots per inch, and the UI
// canvas the build constants have located.
//
// The located canvas belongs to the UI layer (Game::GameCanvas, above this module);
// the UI module installs the lookup with SetLocatedUICanvasSource when it registers
// its types. Without a source no canvas counts as located.
#include <functional>

namespace engine {
class GameObject;
}

namespace Game::Camera {

// Screens that report no density are treated as 160 dots per inch, the density at
// which one pixel is one density-independent pixel on Android.
inline constexpr float kFallbackDpi = 160.0f;

using UICanvasSource = std::function<engine::GameObject*()>;
// Process-wide, main thread. An empty source clears it.
void SetLocatedUICanvasSource(UICanvasSource source);
// The UI canvas once it has been located, else null.
engine::GameObject* LocatedUICanvas();

// Step 1 of both cameras' frame step: a located UI canvas and a touch over it.
bool TouchIsOnLocatedUICanvas();

// The event system's view of the first pointer: the first touch's finger, or the
// mouse when there is no touch. True when that pointer is over a UI object while the
// selected object lies on the UI layer (5).
bool PointerOverSelectedUI();

// The screen's dots per inch; kFallbackDpi when the screen reports none (logged once
// per engine).
float ScreenDpi();

inline constexpr int kUILayer = 5;

}  // namespace Game::Camera
