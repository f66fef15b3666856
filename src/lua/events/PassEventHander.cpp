/*
 * Forwards pointer events from an overlay to a limited number of objects beneath it. The three
 * pointer handlers choose which handler to run and go through PassEvent to PassToHits, which makes
 * the raycast, filters the hits and stops at depth. The passing_ flag is shared by all of them and
 * is held for one pass at a time.
 */
#include "lua/events/PassEventHander.h"

#include "lua/events/PointerPass.h"

bool PassEventHander::Filtered(const engine::GameObject* go) const {
    for (const auto& f : filter)
        if (f.get() == go) return true;
    return false;
}

void PassEventHander::PassToHits(engine::PointerEventData& data,
                                 const std::function<void(engine::GameObject*)>& run) {
    if (depth < 1) return;
    Framework::Lua::PassGuard guard(passing_);
    if (!guard.entered()) return;
    const engine::GameObject* hit = data.pointerCurrentRaycast.gameObject.get();
    int passed = 0;
    for (const engine::RaycastResult& result : Framework::Lua::HitsUnderPointer(data)) {
        engine::GameObject* go = result.gameObject.get();
        // Skipped hits do not use up depth: with depth 2 and hits A (the one hit), Shade
        // (filtered), B, C, D, the event goes to B and C.
        if (!go || go == hit || go == gameObject() || Filtered(go)) continue;
        run(go);
        if (++passed >= depth) break;
    }
}

void PassEventHander::OnPointerDown(engine::PointerEventData& e) {
    PassEvent(e, engine::ExecuteEvents::pointerDownHandler);
}

void PassEventHander::OnPointerUp(engine::PointerEventData& e) {
    PassEvent(e, engine::ExecuteEvents::pointerUpHandler);
}

void PassEventHander::OnPointerClick(engine::PointerEventData& e) {
    // Two complete passes, each with its own raycast and guard, so the submit may change what the
    // click then finds.
    PassEvent(e, engine::ExecuteEvents::submitHandler);
    PassEvent(e, engine::ExecuteEvents::pointerClickHandler);
}

void PassEventHander::DeclareFields(engine::FieldList& f) {
    Behaviour::DeclareFields(f);
    f.Add("filter", &PassEventHander::filter);
    f.Add("depth", &PassEventHander::depth);
}
