#pragma once
// The UI phase of the current engine: the per-engine lists of canvases, raycasters,
// event systems and selectables, and the frame hook that runs each frame in the UI
// phase (after LateUpdate):
//   1. every screen-space root canvas is fitted to the screen (scaler, size, scale);
//   2. the current event system processes the frame's input;
//   3. selectables show their state (normal, highlighted, pressed, disabled);
//   4. the layout pass runs over every root canvas.
// Components register themselves when enabled; the hook is installed when the first
// of them is. RegisterUIComponentTypes() makes every toolkit type known by name to
// object trees (call it once at start-up, before templates are built).
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Canvas;
class BaseRaycaster;
class EventSystem;
class Selectable;

void RegisterUIComponentTypes();

class UISystem {
  public:
    // The current engine's UI system (created on first use); null without an engine.
    static UISystem* Get();

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    // Enabled root canvases in drawing order (camera and world canvases by camera depth
    // and sorting order, then overlay canvases by sorting order).
    std::vector<Canvas*> RootCanvases() const;

    void AddRaycaster(BaseRaycaster* r);
    void RemoveRaycaster(BaseRaycaster* r);
    std::vector<BaseRaycaster*> Raycasters() const;

    void AddEventSystem(EventSystem* e);
    void RemoveEventSystem(EventSystem* e);
    EventSystem* CurrentEventSystem() const;

    void AddSelectable(Selectable* s);
    void RemoveSelectable(Selectable* s);

    // The steps of the UI phase; RunFrame does them all in order.
    void UpdateCanvases();
    void RunLayout();
    void RunFrame();

  private:
    explicit UISystem(Engine& engine);
    template <typename T>
    static void Remove(std::vector<Handle<T>>& list, T* item);

    uint64_t serial_ = 0;
    FrameHook hook_;
    std::vector<Handle<Canvas>> canvases_;
    std::vector<Handle<BaseRaycaster>> raycasters_;
    std::vector<Handle<EventSystem>> eventSystems_;
    std::vector<Handle<Selectable>> selectables_;
};

}  // namespace engine
