#pragma once
// The engine's immediate-mode GUI. Behaviours draw from their OnGUI, which the engine
// calls once per frame after the UI; what they draw lasts until the next GUI pass.
// Headless there is no screen to draw on: the labels are kept for the UI snapshot and
// for tests to read. Positions are in GUI space: pixels from the screen's top-left
// corner, y growing downwards.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct GuiLabel {
    Rect position;
    std::string text;  // as given, rich-text tags included
};

class GUI {
public:
    // Draws `text` in `position`. Only inside OnGUI: elsewhere an error is logged and
    // nothing is drawn.
    static void Label(const Rect& position, std::string_view text);
    // What the last GUI pass drew, in drawing order (empty without an engine).
    static std::vector<GuiLabel> Labels();
};

}  // namespace engine
