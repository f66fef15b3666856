#include "boot/launcher/LauncherLua.h"

#include <optional>
#include <string>

#include "boot/launcher/GameLauncher.h"
#include "scripting/LuaBridge.h"

namespace Game {

// EnterGame takes its flag as an optional, so an absent value reaches the launcher as false.
void BindLauncher(Framework::Lua::LuaEnv& env) {
    env.Class<GameLauncher>("Game.GameLauncher")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return GameLauncher::Instance(); })
        .Property("updater", [](const GameLauncher& l) { return l.updater; })
        .Method("CheckUpdate", &GameLauncher::CheckUpdate)
        .Method("Reset", &GameLauncher::Reset)
        .Method("Show", &GameLauncher::Show)
        .Method("Hide", &GameLauncher::Hide)
        .Method("IsHide", &GameLauncher::IsHide)
        .Method("SetNewProgressMsg",
                [](GameLauncher& l, const std::string& msg) { l.SetNewProgressMsg(msg); })
        .Method("EnterGame",
                [](GameLauncher& l, std::optional<bool> realy) { l.EnterGame(realy.value_or(false)); });
}

}  // namespace Game
