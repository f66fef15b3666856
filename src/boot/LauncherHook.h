#pragma once
// Game::LauncherHook: where the launcher module plugs into the boot entry.
//
// GameEntry's boot routine (second frame) and GameEntry::InitGame reach the launcher
// only through these slots, so the entry does not depend on the launcher module. The
// launcher fills them once its engine exists (the app does this at start-up):
//
//   auto& hook = Game::LauncherHook::Current();
//   hook.CheckUpdate = [] { if (auto* l = Game::GameLauncher::Instance()) l->CheckUpdate(); };
//   hook.EnterGame   = [](bool realy) { if (auto* l = Game::GameLauncher::Instance()) l->EnterGame(realy); };
//
// An empty slot means "no launcher": the boot routine logs that the start-up chain
// stops after the update check, InitGame logs that there is nothing to enter.
// The slots belong to the running engine (a new engine starts with empty slots).
// Main thread only.
#include <functional>

namespace Game {

struct LauncherHook {
    // Takes GameLauncher.Instance (creating it) and calls its CheckUpdate().
    std::function<void()> CheckUpdate;
    // The launcher's EnterGame(realy).
    std::function<void(bool realy)> EnterGame;

    // The current engine's slots (empty ones without an engine).
    static LauncherHook& Current();
    bool Installed() const { return static_cast<bool>(CheckUpdate); }
};

}  // namespace Game
