// InputState: applies the queued input events at the start of a frame.
#include <algorithm>

#include "engine/core/Input.h"

namespace engine {

// Resets what belongs to one frame, then replays the queue in order. Held buttons, held keys and
// the mouse position carry over between frames.
void InputState::BeginFrame() {
    mouseDelta = {};
    scroll = {};
    std::fill(std::begin(mouseDown), std::end(mouseDown), false);
    std::fill(std::begin(mouseUp), std::end(mouseUp), false);
    std::fill(std::begin(keyDown), std::end(keyDown), false);
    std::fill(std::begin(keyUp), std::end(keyUp), false);
    axes.clear();
    // An ended touch stays readable for the frame it ended in and goes at the start of the next.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (Touch& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // A moved-from container is only guaranteed to be valid, not empty, hence the clear() after
    // the move.
    auto events = std::move(pending);
    pending.clear();
    for (const Pending& p : events) {
        switch (p.kind) {
            case Pending::Kind::Touch: {
                auto it = std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.fingerId == p.id; });
                // An unknown finger is added whatever its phase; Began on a known finger restarts
                // it with no delta.
                if (it == touches.end()) {
                    touches.push_back(engine::Touch{p.id, p.position, {}, p.phase, 1});
                } else if (p.phase == TouchPhase::Began) {
                    *it = engine::Touch{p.id, p.position, {}, TouchPhase::Began, 1};
                } else {
                    // Must precede the position update: moves 10 to 14 to 20 in one frame add 4
                    // and 6.
                    it->deltaPosition += p.position - it->position;
                    it->position = p.position;
                    it->phase = p.phase;
                }
                break;
            }
            case Pending::Kind::MouseMove:
                mouseDelta += p.position - mousePosition;
                mousePosition = p.position;
                break;
            case Pending::Kind::MouseDown:
                // Only a change sets the flag, so repeated downs of a held button don't count
                // again. A press and release within one frame set both flags.
                if (!mouseHeld[p.id]) mouseDown[p.id] = true;
                mouseHeld[p.id] = true;
                break;
            case Pending::Kind::MouseUp:
                if (mouseHeld[p.id]) mouseUp[p.id] = true;
                mouseHeld[p.id] = false;
                break;
            case Pending::Kind::Scroll: scroll.y += p.value; break;
            case Pending::Kind::KeyDown:
                if (!keyHeld[p.id]) keyDown[p.id] = true;
                keyHeld[p.id] = true;
                break;
            case Pending::Kind::KeyUp:
                if (keyHeld[p.id]) keyUp[p.id] = true;
                keyHeld[p.id] = false;
                break;
            // Scroll amounts add up, but the last value of an axis wins.
            case Pending::Kind::Axis: axes[p.axis] = p.value; break;
        }
    }
}

}  // namespace engine
