#pragma once
// Game::FpsUI: a frame-rate read-out. It counts frames and their unscaled time and,
// once a second has gathered, sets FpsText to frames per second with two decimals.
// Every GUI pass it draws GuiText() at GuiRect() on the screen.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Game {

class FpsUI : public engine::Behaviour {
    STOREY_COMPONENT(FpsUI)

  public:
    std::string FpsText;
    float time = 0;  // seconds gathered
    int frameCount = 0;

    // "<color=#00ff00><size=25>FPS:" + FpsText + "</size></color>"
    std::string GuiText() const { return "<color=#00ff00><size=25>FPS:" + FpsText + "</size></color>"; }
    static engine::Rect GuiRect() { return {100, 0, 400, 180}; }

    static void DeclareFields(engine::FieldList& f) {
        Behaviour::DeclareFields(f);
        f.Add("FpsText", &FpsUI::FpsText);
    }

  protected:
    void Update() override;
    void OnGUI() override;
};

}  // namespace Game
