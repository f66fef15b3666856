/*
 * Passes native messages on, either as script events through the Lua host or as analytics JSON to
 * Firebase, and ignores the results of both.
 */
#include "platform/NativeReceivers.h"

#include <string>

#include "lua/LuaManager.h"
#include "sdk/Firebase.h"

namespace Game::Plat {

void PostNativeMessage(const char* eventName, std::string_view message) {
    LuaManager* host = LuaManager::InstanceIfExists();
    if (!host) return;
    (void)host->DispathcLuaEvent({eventName, std::string(message)});
}

void ForwardFirebaseEvent(std::string_view json) { (void)SDK::Firebase::AnalyticsLogEvent(json); }

}  // namespace Game::Plat
