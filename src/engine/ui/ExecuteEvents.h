#pragma once
// ExecuteEvents: sends an event to the handlers on an object, or on the nearest
// object up the hierarchy that has one.
#include <exception>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class BaseEventData;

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
