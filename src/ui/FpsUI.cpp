/*
 * Averages the frame rate over spans of at least one second: 61 frames in 1.02 seconds give
 * "59.80", kept until the next span ends.
 */
#include "ui/FpsUI.h"

#include <fmt/format.h>

#include "engine/core/Gui.h"
#include "engine/core/Time.h"

namespace Game {

void FpsUI::Update() {
    time += engine::Time::unscaledDeltaTime();
    ++frameCount;
    if (time >= 1.0f) {
        FpsText = fmt::format("{:.2f}", static_cast<float>(frameCount) / time);
        time = 0;
        frameCount = 0;
    }
}

void FpsUI::OnGUI() {
    engine::GUI::Label(GuiRect(), GuiText());
}

}  // namespace Game
