#pragma once
// The UI event system: raycasters find what lies under a pointer, the input module
// turns the frame's touches and mouse into pointer events, and the event system ties
// them together and keeps the selected object.
//
//   auto* es = engine::GameObject::Create("EventSystem");
//   es->AddComponent<engine::EventSystem>();
//   es->AddComponent<engine::StandaloneInputModule>();
//   canvasObject->AddComponent<engine::GraphicRaycaster>();
//
// The event system runs in the frame's UI phase (after LateUpdate): it processes the
// input of the frame once, against the layout of the previous frame's end.
//
// A press goes to the topmost hit's nearest down handler up the hierarchy (or its
// nearest click handler); releasing over the same click handler clicks it. A drag
// starts once the pointer has moved pixelDragThreshold pixels from the press; when the
// drag handler is not the press handler, the press is released without a click.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class BaseInputModule;
class Canvas;

class EventSystem : public UIBehaviour {
    STOREY_COMPONENT(EventSystem)

  public:
    // The first enabled event system (null when there is none).
    static EventSystem* current();

    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;
    Handle<GameObject> firstSelectedGameObject;

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    bool alreadySelecting() const { return selecting_; }
    // Deselects the old object and selects the new one (select / deselect events).
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer = nullptr);
    BaseInputModule* currentInputModule() const { return module_.get(); }

    // Every hit under the pointer from every active raycaster, topmost first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;
    // Whether the pointer (mouse -1 by default, or a finger id) is over a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // The order of RaycastAll: true when `a` lies above `b`.
    static bool RaycastComparer(const RaycastResult& a, const RaycastResult& b);

    // One frame of input (the UI phase calls it).
    void Process();

    static void DeclareFields(FieldList& f);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    Handle<GameObject> selected_;
    Handle<BaseInputModule> module_;
    bool selecting_ = false;
};

// Finds hits under a pointer (graphics of a canvas, later physics bodies).
class BaseRaycaster : public UIBehaviour {
  public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual Camera* eventCamera() const = 0;
    // Orders raycasters against each other; higher goes first.
    virtual int sortOrderPriority() const;
    virtual int renderOrderPriority() const;
    // The raycaster of the root canvas this one belongs to (itself for other kinds).
    virtual const BaseRaycaster* rootRaycaster() const { return this; }
    const char* TypeName() const override { return "BaseRaycaster"; }

  protected:
    BaseRaycaster() = default;
    void OnEnable() override;
    void OnDisable() override;
};

// Hits the graphics of the canvas on its object.
class GraphicRaycaster : public BaseRaycaster {
    STOREY_COMPONENT(GraphicRaycaster)

  public:
    enum class BlockingObjects : int { None = 0, TwoD = 1, ThreeD = 2, All = 3 };
    bool ignoreReversedGraphics = true;
    BlockingObjects blockingObjects = BlockingObjects::None;
    int blockingMask = -1;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() const override;
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    const BaseRaycaster* rootRaycaster() const override;
    Canvas* canvas() const;

    static void DeclareFields(FieldList& f);
};

// Turns input into events; the event system uses the first active module on its object.
class BaseInputModule : public UIBehaviour {
  public:
    virtual void Process() = 0;
    virtual bool IsModuleSupported() const { return true; }
    virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }
    EventSystem* eventSystem() const { return GetComponent<EventSystem>(); }
    const char* TypeName() const override { return "BaseInputModule"; }

  protected:
    BaseInputModule() = default;
    // Sends exit events up from the old hover target and enter events up to the new
    // one, stopping at the lowest object both share.
    static void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
};

// Touches (one pointer per finger) and, when no finger is down, the mouse; Return
// submits and Escape cancels the selected object.
class StandaloneInputModule : public BaseInputModule {
    STOREY_COMPONENT(StandaloneInputModule)

  public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    KeyCode submitKey = KeyCode::Return;
    KeyCode cancelKey = KeyCode::Escape;
    // Double-click window, seconds.
    float doubleClickTime = 0.3f;
    bool forceModuleActive = false;

    void Process() override;
    bool IsPointerOverGameObject(int pointerId) const override;
    // The live pointer record of a finger or mouse button (null when there is none).
    const PointerEventData* GetLastPointerEventData(int pointerId) const;

    static void DeclareFields(FieldList& f);

  private:
    enum class FramePress { Pressed, Released, PressedAndReleased, NotChanged };
    PointerEventData& GetPointerData(int id, bool& created);
    void ProcessTouches();
    void ProcessMouse();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void SendUpdateEventToSelectedObject();
    void SendSubmitEventToSelectedObject();

    struct TouchClick {
        Handle<GameObject> lastPress;
        float clickTime = 0;
        int clickCount = 0;
    };
    std::map<int, std::unique_ptr<PointerEventData>> pointers_;
    std::map<int, TouchClick> touchClicks_;
    std::vector<RaycastResult> cache_;
    bool mouseUsed_ = false;
};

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
        InitializePotentialDrag = 12,
        BeginDrag = 13,
        EndDrag = 14,
        Submit = 15,
        Cancel = 16
    };
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::shared_ptr<UIEvent<BaseEventData&>> callback = std::make_shared<UIEvent<BaseEventData&>>();
    };
    std::vector<Entry> triggers;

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
    void Fire(EventTriggerType type, BaseEventData& e);
};

}  // namespace engine
