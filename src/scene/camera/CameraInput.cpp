/*
 * Answers the input questions that the cameras share, from a replaceable canvas lookup, the event
 * system and the touch state. The lookup is kept in SourceSlot and called again for each query, so
 * no canvas pointer is stored here.
 */
#include "scene/camera/CameraInput.h"

#include <cmath>
#include <utility>

#include "engine/core/EngineLocal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/ui/EventSystem.h"
#include "scene/SceneHelper.h"

namespace Game::Camera {

namespace {
// The static inside the function is built on first use, so installing a source does not depend on
// the start-up order of other static objects.
UICanvasSource& SourceSlot() {
    static UICanvasSource source;
    return source;
}
struct DpiState {
    bool warned = false;
};
}  // namespace

void SetLocatedUICanvasSource(UICanvasSource source) {
    SourceSlot() = std::move(source);
}

engine::GameObject* LocatedUICanvas() {
    const UICanvasSource& source = SourceSlot();
    return source ? source() : nullptr;
}

bool TouchIsOnLocatedUICanvas() {
    engine::GameObject* canvas = LocatedUICanvas();
    return canvas && Common::Utils::SceneHelper::IsMouseOrTouchOnUI(canvas);
}

bool PointerOverSelectedUI() {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return false;
    // Without a touch (a wheel turn) the question is about the mouse pointer.
    const int pointer = engine::Input::touchCount() > 0 ? engine::Input::GetTouch(0).fingerId : -1;
    if (!events->IsPointerOverGameObject(pointer)) return false;
    const engine::GameObject* selected = events->currentSelectedGameObject();
    return selected && selected->layer() == kUILayer;
}

float ScreenDpi() {
    const float dpi = engine::Screen::dpi();
    // Callers divide by this value, so zero, negative, NaN and infinite readings all take the
    // fallback.
    if (dpi > 0 && std::isfinite(dpi)) return dpi;
    static engine::EngineLocal<DpiState> state;
    if (!state.get().warned) {
        state.get().warned = true;
        engine::Log::Format(engine::LogLevel::Warning, "the screen reports {0} dots per inch; the cameras use {1}",
                            dpi, kFallbackDpi);
    }
    return kFallbackDpi;
}

}  // namespace Game::Camera
