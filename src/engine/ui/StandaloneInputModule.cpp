/*
 * Polls touches and the mouse once per Process call and turns them into pointer, click, drag,
 * scroll, submit and cancel events for the objects under the pointer or the selected one. Each
 * finger and mouse button has its own record, kept between calls, which carries the press, hover
 * and drag state. A pointer is raycast first, then handled by ProcessPress, ProcessMove and
 * ProcessDrag in that order, since a drag relies on the target chosen at the press. Touches take
 * precedence: while there are any, the mouse is not processed.
 */
#include "engine/ui/StandaloneInputModule.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"

namespace engine {

// Records are held by unique_ptr, so a returned reference stays valid while others are added;
// ProcessMouse holds the left record while it creates the other two.
PointerEventData& StandaloneInputModule::GetPointerData(int id, bool& created) {
    auto it = pointers_.find(id);
    created = it == pointers_.end();
    if (created) {
        auto data = std::make_unique<PointerEventData>(eventSystem());
        data->pointerId = id;
        it = pointers_.emplace(id, std::move(data)).first;
    }
    return *it->second;
}

// Looks up without creating: null for a pointer that has no record, such as a finger already
// lifted.
const PointerEventData* StandaloneInputModule::GetLastPointerEventData(int pointerId) const {
    const auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.get();
}

bool StandaloneInputModule::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* d = GetLastPointerEventData(pointerId);
    return d && d->pointerEnter.get() != nullptr;
}

void StandaloneInputModule::Process() {
    EventSystem* es = eventSystem();
    if (!es) return;
    // The selected object hears its events before any pointer is handled, so a press in the same
    // call cannot redirect them to a new selection.
    SendUpdateEventToSelectedObject();
    if (es->sendNavigationEvents) SendSubmitEventToSelectedObject();
    if (Input::touchCount() > 0) {
        ProcessTouches();
        return;
    }
    // The mouse counts as present only after a button, the wheel or a position other than (0,0) is
    // seen. Without this, an untouched mouse would hover over whatever lies at the origin.
    if (!mouseUsed_) {
        for (int b = 0; b < 3; ++b)
            if (Input::GetMouseButton(b) || Input::GetMouseButtonDown(b) || Input::GetMouseButtonUp(b))
                mouseUsed_ = true;
        if (Input::mouseScrollDelta().SqrMagnitude() > 0 || !(Input::mousePosition() == Vector2::Zero()))
            mouseUsed_ = true;
    }
    if (mouseUsed_) ProcessMouse();
}

void StandaloneInputModule::SendUpdateEventToSelectedObject() {
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return;
    BaseEventData data(es);
    ExecuteEvents::Execute(selected, data, ExecuteEvents::updateSelectedHandler);
}

// The target is read once, so if both keys go down together, submit and cancel are addressed to
// the same object, in that order, with the same event data.
void StandaloneInputModule::SendSubmitEventToSelectedObject() {
    EventSystem* es = eventSystem();
    GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    if (!selected) return;
    BaseEventData data(es);
    if (Input::GetKeyDown(submitKey)) ExecuteEvents::Execute(selected, data, ExecuteEvents::submitHandler);
    if (Input::GetKeyDown(cancelKey)) ExecuteEvents::Execute(selected, data, ExecuteEvents::cancelHandler);
}

void StandaloneInputModule::ProcessTouches() {
    EventSystem* es = eventSystem();
    for (const Touch& touch : Input::touches()) {
        bool created = false;
        PointerEventData& data = GetPointerData(touch.fingerId, created);
        if (created) {
            // The finger's earlier record was erased when it lifted; its click history is put back
            // so that a second tap can count as a double one.
            if (auto it = touchClicks_.find(touch.fingerId); it != touchClicks_.end()) {
                data.lastPress = it->second.lastPress;
                data.clickTime = it->second.clickTime;
                data.clickCount = it->second.clickCount;
            }
        }
        data.Reset();
        // A finger without a record counts as pressed whatever its phase, so one first seen in
        // mid-gesture still gets a full press.
        const bool pressed = created || touch.phase == TouchPhase::Began;
        const bool released = touch.phase == TouchPhase::Canceled || touch.phase == TouchPhase::Ended;
        if (created) data.position = touch.position;
        data.delta = pressed ? Vector2::Zero() : touch.position - data.position;
        data.position = touch.position;
        data.button = PointerEventData::InputButton::Left;
        data.scrollDelta = Vector2::Zero();
        if (touch.phase == TouchPhase::Canceled) {
            // A cancelled touch is released with an empty hit instead of the object under the
            // finger.
            data.pointerCurrentRaycast.Clear();
        } else {
            es->RaycastAll(data, cache_);
            data.pointerCurrentRaycast = FindFirstRaycast(cache_);
            cache_.clear();
        }
        ProcessPress(data, pressed, released, true);
        // ProcessPress has already ended the hover and the drag of a released finger; a move now
        // would enter the object again.
        if (!released) {
            ProcessMove(data);
            ProcessDrag(data);
        } else {
            // The finger's record goes; what a double tap needs is kept for its next press.
            touchClicks_[touch.fingerId] = {data.lastPress, data.clickTime, data.clickCount};
            // Ends the life of `data`, so the click history has to be copied out before this.
            pointers_.erase(touch.fingerId);
        }
    }
}

void StandaloneInputModule::ProcessMouse() {
    EventSystem* es = eventSystem();
    bool created = false;
    PointerEventData& left = GetPointerData(kMouseLeftId, created);
    left.Reset();
    const Vector2 pos = Input::mousePosition();
    // Makes the first delta zero instead of a jump from the default position.
    if (created) left.position = pos;
    left.delta = pos - left.position;
    left.position = pos;
    left.scrollDelta = Input::mouseScrollDelta();
    left.button = PointerEventData::InputButton::Left;
    // One raycast serves all three buttons, as they share a position; the loop below copies the
    // hit.
    es->RaycastAll(left, cache_);
    left.pointerCurrentRaycast = FindFirstRaycast(cache_);
    cache_.clear();

    const int ids[3] = {kMouseLeftId, kMouseRightId, kMouseMiddleId};
    PointerEventData* datas[3] = {&left, nullptr, nullptr};
    for (int b = 1; b < 3; ++b) {
        bool c = false;
        PointerEventData& d = GetPointerData(ids[b], c);
        d.Reset();
        d.position = left.position;
        d.delta = left.delta;
        d.scrollDelta = left.scrollDelta;
        d.pointerCurrentRaycast = left.pointerCurrentRaycast;
        // The index is the button number in both Input and InputButton, so `ids` must stay in the
        // order left, right, middle.
        d.button = static_cast<PointerEventData::InputButton>(b);
        datas[b] = &d;
    }
    for (int b = 0; b < 3; ++b) {
        PointerEventData& d = *datas[b];
        ProcessPress(d, Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
        // Plain movement is reported through the left record alone, or each hover change would be
        // sent three times.
        if (b == 0) ProcessMove(d);
        ProcessDrag(d);
    }
    // All three records carry the wheel delta, but the scroll event goes out once, with the left
    // one.
    if (!math::Approximately(left.scrollDelta.SqrMagnitude(), 0.0f)) {
        GameObject* handler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.gameObject.get());
        ExecuteEvents::ExecuteHierarchy(handler, left, ExecuteEvents::scrollHandler);
    }
}

// Handles the two edges of a press. Both can be true in one call, for a quick tap, and the press
// part then runs first, so the release finds its targets set.
void StandaloneInputModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch) {
    GameObject* currentOver = data.pointerCurrentRaycast.gameObject.get();
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = Vector2::Zero();
        data.dragging = false;
        // Set again for each press, before initializePotentialDrag is sent below, so a handler of
        // that event can turn it off and have the drag begin at the first movement.
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // A press elsewhere drops the selection.
        if (EventSystem* es = eventSystem()) {
            GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOver);
            // Done before the pointer-down event, whose handler may select the new object.
            // Pressing the object that is already selected leaves the selection alone.
            if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
        }
        // A finger has no hover before it lands, so the enter events are sent here, ahead of the
        // pointer-down.
        if (isTouch && data.pointerEnter.get() != currentOver) {
            HandlePointerExitAndEnter(data, currentOver);
            data.pointerEnter = Handle<GameObject>(currentOver);
        }
        GameObject* newPressed =
            ExecuteEvents::ExecuteHierarchy(currentOver, data, ExecuteEvents::pointerDownHandler);
        GameObject* newClick = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver);
        // An object that handles clicks but not pointer-down still counts as pressed, which lets
        // it receive repeated clicks.
        if (!newPressed) newPressed = newClick;
        const float time = Time::unscaledTime();
        // Compares with the previous press before SetPointerPress replaces it. With
        // doubleClickTime at 0.3, presses on one object at 1.0, 1.2 and 1.4 seconds count 1, 2 and
        // 3, as each is timed from the one before; a press at 2.0 starts again at 1. Unscaled time
        // keeps this independent of the game's time scale.
        if (newPressed && newPressed == data.lastPress.get()) {
            const float diff = time - data.clickTime;
            data.clickCount = diff < doubleClickTime ? data.clickCount + 1 : 1;
        } else {
            data.clickCount = 1;
        }
        data.clickTime = time;
        data.SetPointerPress(newPressed);
        data.rawPointerPress = Handle<GameObject>(currentOver);
        data.pointerClick = Handle<GameObject>(newClick);
        data.pointerDrag = Handle<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(currentOver));
        if (GameObject* drag = data.pointerDrag.get())
            ExecuteEvents::Execute(drag, data, ExecuteEvents::initializePotentialDrag);
    }
    if (released) {
        ExecuteEvents::Execute(data.pointerPress.get(), data, ExecuteEvents::pointerUpHandler);
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOver);
        GameObject* click = data.pointerClick.get();
        // Compares click handlers, not the raw hit objects, so press and release may land on
        // different parts of the same control. A release that makes no click can be a drop
        // instead, but only during a drag.
        if (click && click == clickHandler && data.eligibleForClick) {
            ExecuteEvents::Execute(click, data, ExecuteEvents::pointerClickHandler);
        } else if (data.pointerDrag.get() && data.dragging) {
            ExecuteEvents::ExecuteHierarchy(currentOver, data, ExecuteEvents::dropHandler);
        }
        data.eligibleForClick = false;
        data.SetPointerPress(nullptr);
        data.rawPointerPress.reset();
        data.pointerClick.reset();
        // The drag target is kept until now so that its end event follows the drop; only then is
        // it cleared.
        if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
            ExecuteEvents::Execute(drag, data, ExecuteEvents::endDragHandler);
        data.dragging = false;
        data.pointerDrag.reset();
        if (isTouch) {
            // A lifted finger hovers over nothing: every hovered object gets its exit once.
            HandlePointerExitAndEnter(data, nullptr);
            data.pointerEnter.reset();
        } else if (currentOver != data.pointerEnter.get()) {
            // Leaves the old objects completely before entering the one now under the mouse.
            HandlePointerExitAndEnter(data, nullptr);
            HandlePointerExitAndEnter(data, currentOver);
        }
    }
}

void StandaloneInputModule::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

// Starts the drag once the pointer has gone far enough from the press position, then reports each
// movement to the drag target.
void StandaloneInputModule::ProcessDrag(PointerEventData& data) {
    if (!data.IsPointerMoving() || !data.pointerDrag.get()) return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->pixelDragThreshold) : 10.0f;
    // Squared lengths avoid a square root: with a threshold of 10, a move of (6, 8) gives 100
    // against 100 and starts the drag.
    if (!data.dragging && (!data.useDragThreshold ||
                           (data.pressPosition - data.position).SqrMagnitude() >= threshold * threshold)) {
        // Sent while `dragging` is still false; the first drag event follows in the same call.
        ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::beginDragHandler);
        data.dragging = true;
    }
    if (data.dragging) {
        // Dragging something other than what was pressed releases the press: no click.
        if (data.pointerPress.get() != data.pointerDrag.get()) {
            // For example, a button inside a scrolling view gets its pointer-up as soon as the
            // view starts to drag. Clearing the press afterwards keeps the later release from
            // sending it a second one.
            ExecuteEvents::Execute(data.pointerPress.get(), data, ExecuteEvents::pointerUpHandler);
            data.eligibleForClick = false;
            data.SetPointerPress(nullptr);
            data.rawPointerPress.reset();
        }
        ExecuteEvents::Execute(data.pointerDrag.get(), data, ExecuteEvents::dragHandler);
    }
}

// Declares the settings only; pointer records, click history and the mouse-seen flag are run-time
// state.
void StandaloneInputModule::DeclareFields(FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("submitKey", &StandaloneInputModule::submitKey);
    f.Add("cancelKey", &StandaloneInputModule::cancelKey);
    f.Add("doubleClickTime", &StandaloneInputModule::doubleClickTime);
    f.Add("forceModuleActive", &StandaloneInputModule::forceModuleActive);
}

}  // namespace engine
