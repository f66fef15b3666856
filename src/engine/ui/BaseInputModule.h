#pragma once
// engine::BaseInputModule: turns the frame's input into events for the event system.
#include <vector>

#include "engine/ui/EventData.h"
#include "engine/ui/UIBehaviour.h"

namespace engine {

class EventSystem;

// Turns input into events; the event system uses the first active module on its object.
class BaseInputModule : public UIBehaviour {
  public:
    virtual void Process() = 0;
    virtual bool IsModuleSupported() const { return true; }
    virtual bool ShouldActivateModule() const { return isActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }
    // The event system on the module's object (null when there is none).
    EventSystem* eventSystem() const;
    const char* TypeName() const override { return "BaseInputModule"; }

  protected:
    BaseInputModule() = default;
    // Sends exit events up from the old hover target and enter events up to the new
    // one, stopping at the lowest object both share.
    static void HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget);
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
};

}  // namespace engine
