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
//
// This header holds the EventSystem and brings in the parts set up with it: the
// raycasters (BaseRaycaster.h, GraphicRaycaster.h), the input modules (BaseInputModule.h,
// StandaloneInputModule.h) and EventTrigger.h.
#include <vector>

#include "engine/ui/BaseInputModule.h"
#include "engine/ui/BaseRaycaster.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/StandaloneInputModule.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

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

}  // namespace engine
