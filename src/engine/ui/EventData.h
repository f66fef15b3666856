#pragma once
// Event data and the handler interfaces of the UI event system.
//
// A behaviour receives pointer events by implementing the interfaces it cares about:
//
//   class Knob : public engine::Behaviour, public engine::IPointerClickHandler, public engine::IDragHandler {
//       STOREY_COMPONENT(Knob)
//   public:
//       void OnPointerClick(engine::PointerEventData& e) override { ... e.clickCount ... }
//       void OnDrag(engine::PointerEventData& e) override { ... e.delta ... }
//   };
//
// Only enabled behaviours on active objects receive events. Press, click, drag and
// scroll go to the nearest object up the hierarchy from the one under the pointer
// that has a handler for them; enter and exit go to every object on the way.
#include <cstdint>
#include <exception>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class BaseRaycaster;
class Camera;
class EventSystem;

struct RaycastResult {
    Handle<GameObject> gameObject;
    BaseRaycaster* module = nullptr;  // valid during the frame the result was made
    float distance = 0;
    float index = 0;  // order in which the raycaster produced it
    int depth = 0;    // drawing order in its canvas (higher is on top)
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    bool isValid() const { return module != nullptr && gameObject.get() != nullptr; }
    void Clear() { *this = RaycastResult{}; }
};

class BaseEventData {
  public:
    explicit BaseEventData(EventSystem* eventSystem = nullptr) : eventSystem_(eventSystem) {}
    virtual ~BaseEventData() = default;

    EventSystem* eventSystem() const { return eventSystem_; }
    // Marks the event as handled (an input module may stop passing it on).
    void Use() { used_ = true; }
    bool used() const { return used_; }
    void Reset() { used_ = false; }
    GameObject* selectedObject() const;

  protected:
    EventSystem* eventSystem_ = nullptr;
    bool used_ = false;
};

enum class MoveDirection { Left, Up, Right, Down, None };

class AxisEventData : public BaseEventData {
  public:
    using BaseEventData::BaseEventData;
    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
  public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };
    using BaseEventData::BaseEventData;

    // Touches use their finger id; the mouse buttons are -1 (left), -2 (right), -3 (middle).
    int pointerId = -1;
    Vector2 position;
    Vector2 delta;          // movement since the last frame, pixels
    Vector2 pressPosition;  // where the current press began
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    int clickCount = 0;   // 1 for a single click, 2 for a double click ...
    float clickTime = 0;  // unscaled time of the last press
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Handle<GameObject> pointerEnter;     // the object the pointer is over (its hover root)
    Handle<GameObject> pointerPress;     // the object that handles the press (down or click)
    Handle<GameObject> lastPress;        // the press handler of the previous press
    Handle<GameObject> rawPointerPress;  // the object pressed, handler or not
    Handle<GameObject> pointerDrag;      // the object receiving drag events
    Handle<GameObject> pointerClick;     // the object that will receive the click
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Handle<GameObject>> hovered;

    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0.0f; }
    Camera* enterEventCamera() const;
    Camera* pressEventCamera() const;
    // Sets the press handler, remembering the previous one in lastPress.
    void SetPointerPress(GameObject* go);
};

// ---- handler interfaces -------------------------------------------------------------

class IEventSystemHandler {
  public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnDrop(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class IUpdateSelectedHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnUpdateSelected(BaseEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnMove(AxisEventData& eventData) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};
class ICancelHandler : public virtual IEventSystemHandler {
  public:
    virtual void OnCancel(BaseEventData& eventData) = 0;
};

// ---- sending events ------------------------------------------------------------------

class ExecuteEvents {
  public:
    template <typename T>
    using EventFunction = void (*)(T* handler, BaseEventData& eventData);

    static const EventFunction<IPointerEnterHandler> pointerEnterHandler;
    static const EventFunction<IPointerExitHandler> pointerExitHandler;
    static const EventFunction<IPointerDownHandler> pointerDownHandler;
    static const EventFunction<IPointerUpHandler> pointerUpHandler;
    static const EventFunction<IPointerClickHandler> pointerClickHandler;
    static const EventFunction<IInitializePotentialDragHandler> initializePotentialDrag;
    static const EventFunction<IBeginDragHandler> beginDragHandler;
    static const EventFunction<IDragHandler> dragHandler;
    static const EventFunction<IEndDragHandler> endDragHandler;
    static const EventFunction<IDropHandler> dropHandler;
    static const EventFunction<IScrollHandler> scrollHandler;
    static const EventFunction<IUpdateSelectedHandler> updateSelectedHandler;
    static const EventFunction<ISelectHandler> selectHandler;
    static const EventFunction<IDeselectHandler> deselectHandler;
    static const EventFunction<IMoveHandler> moveHandler;
    static const EventFunction<ISubmitHandler> submitHandler;
    static const EventFunction<ICancelHandler> cancelHandler;

    // Calls `function` on every handler of type T on `target` (enabled behaviours on an
    // active object; components that are not behaviours always). Returns whether there
    // was one. An exception from a handler is logged and the others still run.
    template <typename T>
    static bool Execute(GameObject* target, BaseEventData& eventData, EventFunction<T> function);
    // Execute on `root`, then its parents, until an object has a handler; returns that object.
    template <typename T>
    static GameObject* ExecuteHierarchy(GameObject* root, BaseEventData& eventData,
                                        EventFunction<T> function);
    // The nearest object from `root` upwards with a handler of type T (null if none).
    template <typename T>
    static GameObject* GetEventHandler(GameObject* root);
    template <typename T>
    static bool CanHandleEvent(GameObject* go);

  private:
    static bool ShouldSendToComponent(const Component* c);
    static void ReportHandlerException(const GameObject* target, const char* what);
};

template <typename T>
bool ExecuteEvents::CanHandleEvent(GameObject* go) {
    if (!go) return false;
    for (size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        if (c && !c->IsDestroyPending() && ObjectCast<T>(c) && ShouldSendToComponent(c)) return true;
    }
    return false;
}

template <typename T>
bool ExecuteEvents::Execute(GameObject* target, BaseEventData& eventData, EventFunction<T> function) {
    if (!target || !function) return false;
    std::vector<Handle<Component>> handlers;
    for (size_t i = 0; i < target->componentCount(); ++i) {
        Component* c = target->componentAt(i);
        if (c && !c->IsDestroyPending() && ObjectCast<T>(c) && ShouldSendToComponent(c))
            handlers.emplace_back(c);
    }
    for (const auto& h : handlers) {
        Component* c = h.get();
        if (!c || !ShouldSendToComponent(c)) continue;  // a handler before it may have turned it off
        try {
            function(ObjectCast<T>(c), eventData);
        } catch (const std::exception& e) {
            ReportHandlerException(target, e.what());
        } catch (...) {
            ReportHandlerException(target, "unknown exception");
        }
    }
    return !handlers.empty();
}

template <typename T>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* root, BaseEventData& eventData,
                                            EventFunction<T> function) {
    if (!root) return nullptr;
    std::vector<Handle<GameObject>> chain;
    for (Transform* t = root->transform(); t; t = t->parent()) chain.emplace_back(t->gameObject());
    for (const auto& h : chain) {
        GameObject* go = h.get();
        if (go && Execute<T>(go, eventData, function)) return go;
    }
    return nullptr;
}

template <typename T>
GameObject* ExecuteEvents::GetEventHandler(GameObject* root) {
    if (!root) return nullptr;
    for (Transform* t = root->transform(); t; t = t->parent())
        if (CanHandleEvent<T>(t->gameObject())) return t->gameObject();
    return nullptr;
}

}  // namespace engine
