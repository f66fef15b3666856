/*
 * Labels join the current engine's list while its GUI pass flag is set; text is copied, so the
 * caller's buffer may go, and readers get their own list.
 */
#include "engine/core/Gui.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

void GUI::Label(const Rect& position, std::string_view text) {
    Engine* engine = Engine::Current();
    if (!engine || !engine->inGuiPass_) {
        Log::Error("GUI.Label can only be called from OnGUI");
        return;
    }
    engine->guiLabels_.push_back(GuiLabel{position, std::string(text)});
}

std::vector<GuiLabel> GUI::Labels() {
    const Engine* engine = Engine::Current();
    return engine ? engine->guiLabels() : std::vector<GuiLabel>{};
}

}  // namespace engine
