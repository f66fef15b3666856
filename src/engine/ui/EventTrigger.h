/*
 * Receives the UI events of its object and routes them to a list of entries. Each handler override
 * passes its event kind and data to Fire, which invokes the callbacks registered under that kind
 * in list order. Because the class implements all these handler interfaces, ExecuteEvents finds a
 * handler here even when triggers is empty. An enabled trigger therefore ends an ExecuteHierarchy
 * walk at its object, and the parents don't get the event.
 */
#pragma once
// engine::EventTrigger: hands every UI event of its object to the callbacks set for it.
#include <memory>
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// A component that forwards every event of its object to its entries; derive from it
// to receive them all (override the handlers, which call the entries by default).
class EventTrigger : public UIBehaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
    STOREY_COMPONENT(EventTrigger)

  public:
    // The event kinds, numbered as event triggers number them.
    enum class EventTriggerType : int {
        PointerEnter = 0,
        PointerExit = 1,
        PointerDown = 2,
        PointerUp = 3,
        PointerClick = 4,
        Drag = 5,
        Drop = 6,
        Scroll = 7,
        UpdateSelected = 8,
        Select = 9,
        Deselect = 10,
        Move = 11,
        // The numbers don't follow the order of a drag: this kind and BeginDrag come after Drag =
        // 5, so don't compare values to tell which event comes first.
        InitializePotentialDrag = 12,
        BeginDrag = 13,
        EndDrag = 14,
        Submit = 15,
        Cancel = 16
    };
    struct Entry {
        // A new entry answers clicks until another kind is set.
        EventTriggerType eventID = EventTriggerType::PointerClick;
        // Created with the entry, so listeners can be added at once. Copying an Entry shares this
        // object, so a listener added through one copy is there for the other. Fire skips an entry
        // whose callback is null.
        std::shared_ptr<UIEvent<BaseEventData&>> callback = std::make_shared<UIEvent<BaseEventData&>>();
    };
    // Several entries may have the same eventID; all of them run.
    std::vector<Entry> triggers;

    // The data goes on by reference as BaseEventData: a callback that needs the pointer fields has
    // to cast it back, and changes it makes are seen by the callbacks after it.
    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
    void OnScroll(PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
    void OnUpdateSelected(BaseEventData& e) override { Fire(EventTriggerType::UpdateSelected, e); }
    void OnSelect(BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
    void OnDeselect(BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }
    void OnMove(AxisEventData& e) override { Fire(EventTriggerType::Move, e); }
    void OnSubmit(BaseEventData& e) override { Fire(EventTriggerType::Submit, e); }
    void OnCancel(BaseEventData& e) override { Fire(EventTriggerType::Cancel, e); }

  protected:
    // Not virtual. A derived class that overrides a handler cuts off the entries of that kind
    // unless it calls the base handler or Fire itself.
    void Fire(EventTriggerType type, BaseEventData& e);
};

}  // namespace engine
