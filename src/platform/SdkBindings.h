#pragma once
// The Lua face of the outside services: SDKManager, Game.SDK.Firebase,
// Game.SDK.FirebaseEvent, Game.SDK.Tapjoy, Game.SDK.Bugly, and for tests and
// scripts the journal (Game.SDK.ServiceJournal) and the service side of the
// recording stand-ins (Game.SDK.RecordingAnalytics, RecordingOfferWall,
// RecordingCrashReports). See docs/lua-api.md.
#include "lua/LuaHostServices.h"
#include "scripting/LuaEnv.h"

namespace Framework::Lua {
void BindSDK(LuaEnv& env);
}  // namespace Framework::Lua

namespace Game::SDK {
// Fills the Lua host's tracking slot with SDKManager::Track (start-up milestones
// reported by the host reach the device or analytics from there).
void InstallHostServices(Framework::Lua::LuaHostServices& services);
}  // namespace Game::SDK
