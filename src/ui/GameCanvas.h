#pragma once
// Game::GameCanvas: the UI canvas every view lives under (scripts reach it as
// GameDefine.UICanvas / GameDefine.IsHaveUICanvas).
//
// UICanvas() finds the scene object "UICanvas" or builds one from the built-in
// template "Prefabs/UICanvas" (a canvas with a canvas scaler, the child "NotchFit"
// under which every view lives, and the optional banner strips "UIBannerUp" /
// "UIBannerBotton"), keeps it across scene loads and caches it. The cache belongs
// to the running engine: a new engine starts without one.
#include <string_view>

#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace Game {

class GameCanvas {
  public:
    // The built-in template the UI canvas is made from when the scene has none.
    static constexpr std::string_view kUICanvasTemplate = "Prefabs/UICanvas";
    static constexpr std::string_view kUICanvasName = "UICanvas";
    static constexpr std::string_view kNotchFitName = "NotchFit";

    // The UI canvas (see above). Null only when there is no engine or no template.
    static engine::GameObject* UICanvas();
    // True when the canvas is cached (no lookup, no creation).
    static bool IsHaveUICanvas();
    // The cached canvas (empty until UICanvas() ran, or once the canvas was destroyed).
    static engine::Handle<engine::GameObject>& m_UICanvas();
    // Registers the default "Prefabs/UICanvas" template (process-wide) unless a template
    // of that path is registered already. UICanvas() calls it; so may start-up code.
    static void RegisterUICanvasTemplate();
};

}  // namespace Game
