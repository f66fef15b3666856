#pragma once
// The event data of the UI event system: the base every event carries, axis moves
// and pointer events. This header also gives the handler interfaces (EventHandlers.h),
// raycast results (RaycastResult.h) and event sending (ExecuteEvents.h).
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/RaycastResult.h"

namespace engine {

class Camera;
class EventSystem;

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

}  // namespace engine
