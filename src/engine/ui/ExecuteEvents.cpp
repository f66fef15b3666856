/*
 * Defines the constants that turn an event into a call of one handler method, and the helpers
 * behind the Execute templates. A caller hands a constant to Execute, which collects the
 * components that implement the interface and pass ShouldSendToComponent, then calls the constant
 * on each. Pointer and move events are first narrowed to their own data type, while the others go
 * through as they are. What a handler throws is caught in Execute and ends in
 * ReportHandlerException.
 */
#include "engine/ui/ExecuteEvents.h"

#include "engine/core/Log.h"
#include "engine/ui/EventData.h"

namespace engine {

namespace {
template <typename D>
D* As(BaseEventData& e) {
    // Null when the event has another dynamic type; the callers then skip the handler.
    return dynamic_cast<D*>(&e);
}
}  // namespace

// With data of the wrong type the handler isn't called, yet Execute still returns true, since it
// reports handlers found and not calls made. The lambdas capture nothing, which lets them convert
// to the plain function pointer of EventFunction.
#define STOREY_POINTER_EVENT(Name, Interface, Method)                                                        \
    const ExecuteEvents::EventFunction<Interface> ExecuteEvents::Name = [](Interface* h, BaseEventData& e) { \
        if (auto* p = As<PointerEventData>(e)) h->Method(*p);                                                \
    };
#define STOREY_BASE_EVENT(Name, Interface, Method)                                                           \
    const ExecuteEvents::EventFunction<Interface> ExecuteEvents::Name = [](Interface* h, BaseEventData& e) { \
        h->Method(e);                                                                                        \
    };

STOREY_POINTER_EVENT(pointerEnterHandler, IPointerEnterHandler, OnPointerEnter)
STOREY_POINTER_EVENT(pointerExitHandler, IPointerExitHandler, OnPointerExit)
STOREY_POINTER_EVENT(pointerDownHandler, IPointerDownHandler, OnPointerDown)
STOREY_POINTER_EVENT(pointerUpHandler, IPointerUpHandler, OnPointerUp)
STOREY_POINTER_EVENT(pointerClickHandler, IPointerClickHandler, OnPointerClick)
STOREY_POINTER_EVENT(initializePotentialDrag, IInitializePotentialDragHandler, OnInitializePotentialDrag)
STOREY_POINTER_EVENT(beginDragHandler, IBeginDragHandler, OnBeginDrag)
STOREY_POINTER_EVENT(dragHandler, IDragHandler, OnDrag)
STOREY_POINTER_EVENT(endDragHandler, IEndDragHandler, OnEndDrag)
STOREY_POINTER_EVENT(dropHandler, IDropHandler, OnDrop)
STOREY_POINTER_EVENT(scrollHandler, IScrollHandler, OnScroll)
STOREY_BASE_EVENT(updateSelectedHandler, IUpdateSelectedHandler, OnUpdateSelected)
STOREY_BASE_EVENT(selectHandler, ISelectHandler, OnSelect)
STOREY_BASE_EVENT(deselectHandler, IDeselectHandler, OnDeselect)
STOREY_BASE_EVENT(submitHandler, ISubmitHandler, OnSubmit)
STOREY_BASE_EVENT(cancelHandler, ICancelHandler, OnCancel)
const ExecuteEvents::EventFunction<IMoveHandler> ExecuteEvents::moveHandler = [](IMoveHandler* h,
                                                                                 BaseEventData& e) {
    if (auto* a = As<AxisEventData>(e)) h->OnMove(*a);
};
#undef STOREY_POINTER_EVENT
#undef STOREY_BASE_EVENT

// A behaviour has to be enabled on an active object; for other components only the object's active
// state counts. Execute asks while collecting and again right before each call.
bool ExecuteEvents::ShouldSendToComponent(const Component* c) {
    if (c->IsBehaviour()) return static_cast<const Behaviour*>(c)->isActiveAndEnabled();
    return c->gameObject()->activeInHierarchy();
}

// Runs inside the catch blocks of Execute, whose loop then goes on to the next handler. The target
// may be null.
void ExecuteEvents::ReportHandlerException(const GameObject* target, const char* what) {
    Log::Format(LogLevel::Exception, "UI event handler on '{0}' failed: {1}", target ? target->name() : "",
                what);
}

}  // namespace engine
