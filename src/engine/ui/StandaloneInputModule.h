#pragma once
// engine::StandaloneInputModule: the input module for touches, the mouse and the
// submit and cancel keys.
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/BaseInputModule.h"
#include "engine/ui/EventData.h"

namespace engine {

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

}  // namespace engine
