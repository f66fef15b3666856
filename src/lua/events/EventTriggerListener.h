#pragma once
// Common::Utils::EventTriggerListener: calls one callback per UI event kind of its
// scene object, with the object and the event data.
//
//     local l = Common.Utils.EventTriggerListener.Get(go)         -- added when missing
//     l:SetEventHandle(Engine.EventTriggerType.PointerClick, function(go, eventData) ... end)
//
// Kinds are numbered as event triggers number them (EventTriggerType, 0 pointer
// enter ... 15 submit; table below). A number outside 0..15 changes nothing. The
// click that the event system reports when a drag ends over the object is not
// passed on: clicks are ignored between drag begin and drag end. Slots are cleared
// when the application quits and when the component is destroyed; a cancel event
// goes to the event trigger's own entries, as it has no slot here.
//
//   0 enter  1 exit  2 down  3 up  4 click  5 drag  6 drop  7 scroll  8 update selected
//   9 select  10 deselect  11 move  12 drag may begin  13 drag begins  14 drag ends  15 submit
#include <array>
#include <functional>

#include "engine/ui/EventTrigger.h"

namespace Common::Utils {

class EventTriggerListener : public engine::EventTrigger {
    STOREY_COMPONENT(EventTriggerListener)

  public:
    using InputHandle = std::function<void(engine::GameObject* go, engine::BaseEventData& eventData)>;
    static constexpr int kSlotCount = 16;

    // The listener on go, added when missing (null without go).
    static EventTriggerListener* Get(engine::GameObject* go);

    // Puts handle into the slot of that event kind (an empty one clears it);
    // a number outside 0..15 does nothing.
    void SetEventHandle(int eventType, InputHandle handle);
    bool HasEventHandle(int eventType) const;
    // True between drag begin and drag end.
    bool IsDragging() const { return m_Draging; }

    // Runs `function` (an ExecuteEvents handler invocation, such as
    // ExecuteEvents::pointerDownHandler) on every object under the pointer of
    // `data` except the one it hit, in raycast order.
    template <typename T>
    void PassEvent(engine::PointerEventData& data, engine::ExecuteEvents::EventFunction<T> function) {
        PassToHits(data, [&](engine::GameObject* go) { engine::ExecuteEvents::Execute(go, data, function); });
    }

    void OnPointerEnter(engine::PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(engine::PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(engine::PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(engine::PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnInitializePotentialDrag(engine::PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDrop(engine::PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }
    void OnScroll(engine::PointerEventData& e) override { Fire(EventTriggerType::Scroll, e); }
    void OnUpdateSelected(engine::BaseEventData& e) override { Fire(EventTriggerType::UpdateSelected, e); }
    void OnSelect(engine::BaseEventData& e) override { Fire(EventTriggerType::Select, e); }
    void OnDeselect(engine::BaseEventData& e) override { Fire(EventTriggerType::Deselect, e); }
    void OnMove(engine::AxisEventData& e) override { Fire(EventTriggerType::Move, e); }
    void OnSubmit(engine::BaseEventData& e) override { Fire(EventTriggerType::Submit, e); }

  protected:
    void OnDisable() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

  private:
    // Calls the slot of `type` when it is set (from a copy: it may replace itself).
    void Fire(EventTriggerType type, engine::BaseEventData& e);
    void ClearSlots();
    void PassToHits(engine::PointerEventData& data, const std::function<void(engine::GameObject*)>& run);

    bool m_Draging = false;
    std::array<InputHandle, kSlotCount> slots_;
    bool passing_ = false;
};

}  // namespace Common::Utils
