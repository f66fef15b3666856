#pragma once
// The boot module's built-in templates and component types.
//
//   "Prefabs/UICanvas"      the UI canvas (registered by GameDefine, see GameDefine.h)
//   "Prefabs/Reporter"      the on-screen log viewer of debug builds (Game::Reporter)
//   "Splash/SplashLoading"  the launcher's splash (Game::UpdateView)
//   "Splash/PopChooseUI"    the launcher's prompt (Game::HintView)
//
// RegisterBootTypes() makes the component types known by name (the toolkit's,
// GameEntry, GameScheduler, Reporter) and registers the templates; templates already
// registered under the same path (a game's own) are kept. Call it once at start-up,
// before the entry scene loads; calling it again does nothing new.
#include <string_view>

namespace Game {

void RegisterBootTypes();

// The template texts (JSON object trees, see docs/content-format.md).
std::string_view ReporterTemplateJson();
std::string_view SplashLoadingTemplateJson();
std::string_view PopChooseUITemplateJson();

}  // namespace Game
