#pragma once
// PassEventHander: lets an overlay react to a touch without blocking what lies
// under it. Pointer down, pointer up and click on its object are handed on to
// the objects below, in raycast order: to `depth` of them (default 1), skipping
// the object the pointer hit, the handler's own object and the objects listed in
// `filter` (which do not count). A click is handed on as a submit, then as a click.
//
//     { "type": "PassEventHander", "fields": { "depth": 2, "filter": [ { "$ref": "Shade" } ] } }
//
// Each object handed the event gets it on its own handlers (not its parents').
// An event handed back to a handler that is already handing one on (stacked
// overlays) is not handed on again.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventData.h"

class PassEventHander : public engine::Behaviour,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IPointerClickHandler {
    STOREY_COMPONENT(PassEventHander)

  public:
    // Objects that never receive a passed event.
    std::vector<engine::Handle<engine::GameObject>> filter;
    // How many objects below receive each passed event (none when below 1).
    int depth = 1;

    // Runs `function` (an ExecuteEvents handler invocation) on the objects below (see above).
    template <typename T>
    void PassEvent(engine::PointerEventData& data, engine::ExecuteEvents::EventFunction<T> function) {
        PassToHits(data, [&](engine::GameObject* go) { engine::ExecuteEvents::Execute(go, data, function); });
    }

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;

    static void DeclareFields(engine::FieldList& f);

  private:
    bool Filtered(const engine::GameObject* go) const;
    void PassToHits(engine::PointerEventData& data, const std::function<void(engine::GameObject*)>& run);

    bool passing_ = false;
};
