#pragma once
// The UI phase of the current engine: the per-engine lists of canvases, raycasters,
// event systems and selectables, and the frame hook that runs each frame in the UI
// phase (after LateUpdate):
//   1. every screen-space root canvas is fitted to the screen (scaler, size, scale);
//   2. the current event system processes the frame's input;
//   3. selectables show their state (normal, highlighted, pressed, disabled) again when
//      something they cannot see themselves may have changed it: a canvas group's
//      settings, a canvas group coming or going, or the hierarchy (anything the layout
//      pass would look at);
//   4. the layout pass rebuilds the layout of what was marked changed (see Layout.h);
//      a frame in which nothing was marked does no layout.
// Components register themselves when enabled; the hook is installed when the first
// of them is. RegisterUIComponentTypes() makes every toolkit type known by name to
// object trees (call it once at start-up, before templates are built).
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Canvas;
class CanvasGroup;
class BaseRaycaster;
class EventSystem;
class LayoutFieldWatch;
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

    // Enabled canvas groups: their settings are plain fields, compared every frame.
    void AddCanvasGroup(CanvasGroup* g);
    void RemoveCanvasGroup(CanvasGroup* g);
    // Whether any canvas group of this engine is enabled on an active object.
    bool AnyCanvasGroup() const { return !canvasGroups_.empty(); }

    // Keeps comparing the plain layout fields of `component` every frame (called by the
    // layout pass for every layout component it sees; once per component until it goes).
    void WatchLayoutFields(Component* component, LayoutFieldWatch* watch);

    // The steps of the UI phase; RunFrame does them all in order.
    void UpdateCanvases();
    // Shows every selectable's state again.
    void RefreshSelectables();
    // Rebuilds the layout of what was marked changed since the last pass.
    void RunLayout();
    void RunFrame();

    // How long the last layout rebuild's lists were: the next one reserves as much.
    size_t lastLayoutNodes = 0, lastLayoutItems = 0;

  private:
    explicit UISystem(Engine& engine);
    template <typename T>
    static void Remove(std::vector<Handle<T>>& list, T* item);
    // Marks the layout of watched components whose fields changed.
    void CheckLayoutFields();
    // True when an enabled canvas group's settings changed since the last call.
    bool CanvasGroupsChanged();

    struct WatchedFields {
        Handle<Component> component;
        LayoutFieldWatch* watch;  // the component itself, valid while the handle is
    };
    struct WatchedGroup {
        Handle<CanvasGroup> group;
        bool interactable;
        bool ignoreParentGroups;
    };

    Engine* engine_;
    uint64_t serial_ = 0;
    FrameHook hook_;
    std::vector<Handle<Canvas>> canvases_;
    std::vector<Handle<BaseRaycaster>> raycasters_;
    std::vector<Handle<EventSystem>> eventSystems_;
    std::vector<Handle<Selectable>> selectables_;
    std::vector<WatchedFields> layoutFields_;
    std::vector<WatchedGroup> canvasGroups_;
    bool groupsComeOrGone_ = false;
};

}  // namespace engine
