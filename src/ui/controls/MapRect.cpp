/*
 * Turns touch and wheel input into scrolling and zooming of one content transform. The drag
 * handlers pass a gesture to the base scroll view unless two or more fingers are down, while the
 * per-frame update runs the pinch step and then the wheel step. Both steps scale through
 * ScaleContent; the pinch keeps its previous spread in preX and preY between frames.
 */
#include "ui/controls/MapRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Transform.h"

namespace Game {

void MapRect::OnBeginDrag(engine::PointerEventData& eventData) {
    if (engine::Input::touchCount() > 1) return;
    ScrollRect::OnBeginDrag(eventData);
}

void MapRect::OnDrag(engine::PointerEventData& eventData) {
    const int touches = engine::Input::touchCount();
    if (touches >= 2) {
        touchNum = touches;
        return;
    }
    // touchNum still holds the pinch's count here, so this branch runs once and later one-finger
    // moves go straight to the base drag.
    if (touches == 1 && touchNum >= 2) {
        // A pinch just ended with one finger left: drag from here.
        touchNum = 1;
        ScrollRect::OnBeginDrag(eventData);
        return;
    }
    ScrollRect::OnDrag(eventData);
}

void MapRect::Update() {
    PinchStep();
    WheelStep();
}

void MapRect::ScaleContent(float s) {
    engine::RectTransform* c = content.get();
    if (!c) return;
    c->SetLocalScale({s, s, c->localScale().z});
}

void MapRect::PinchStep() {
    if (engine::Input::touchCount() != 2) return;
    const engine::Touch a = engine::Input::GetTouch(0);
    const engine::Touch b = engine::Input::GetTouch(1);
    const float dx = std::fabs(a.position.x - b.position.x);
    const float dy = std::fabs(a.position.y - b.position.y);
    // The second finger's first frame only sets the baseline; otherwise the step would measure
    // against an earlier pinch's spread.
    if (b.phase == engine::TouchPhase::Began) {
        preX = dx;
        preY = dy;
        return;
    }
    engine::RectTransform* c = content.get();
    const engine::RectTransform* view = viewRect();
    if (c && view && a.phase == engine::TouchPhase::Moved && b.phase == engine::TouchPhase::Moved) {
        const engine::Vector2 size = c->rect().size();
        const float width = size.x * 0.9f;
        // With content 1000 wide, a spread growing by 90 adds 90 / 900 = 0.1 to the scale; zero
        // width leaves it unchanged.
        const float s = width != 0 ? ((dx + dy) - preX - preY) / width + c->localScale().x : c->localScale().x;
        if (minScale < s && s < maxScale) {
            ScaleContent(s);
            // At scale 1.1, that content in an 800-wide view may shift 150 either way.
            const engine::Vector2 viewSize = view->rect().size();
            // Content smaller than the view has no room to move: it stays centred.
            const float hx = std::max(0.0f, (s * size.x - viewSize.x) * 0.5f);
            const float hy = std::max(0.0f, (s * size.y - viewSize.y) * 0.5f);
            const engine::Vector3 p = c->localPosition();
            c->SetLocalPosition({std::clamp(p.x, -hx, hx), std::clamp(p.y, -hy, hy), p.z});
        }
    }
    // The baseline advances even when a step was rejected, so movement beyond a limit does not
    // build up.
    preX = dx;
    preY = dy;
}

void MapRect::WheelStep() {
    const float axis = engine::Input::GetAxis("Mouse ScrollWheel");
    if (axis == 0) return;
    const engine::RectTransform* c = content.get();
    if (!c) return;
    // Taking the smaller limit as lower bound keeps std::clamp's bounds in order if minScale
    // exceeds maxScale.
    ScaleContent(std::clamp(axis / 5.0f + c->localScale().x, std::min(minScale, maxScale), maxScale));
}

void MapRect::DeclareFields(engine::FieldList& f) {
    ScrollRect::DeclareFields(f);
    f.Add("minScale", &MapRect::minScale);
    f.Add("maxScale", &MapRect::maxScale);
}

}  // namespace Game
