// LuaManager: the host services of the running engine (LuaHostServices.h),
// and the host's use of them, with a warning once per engine for an empty slot.
#include "lua/LuaManager.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;
using Framework::Lua::LuaHostServices;
using Framework::Lua::LuaValue;

namespace {

// The services of one engine, and which missing ones have been reported.
struct HostServicesState {
    // Serial of the engine that the slots belong to; 0 also stands for no current engine, so calls
    // made before one exists share this first state.
    uint64_t serial = 0;
    LuaHostServices services;
    std::set<std::string, std::less<>> reported;
};

// Returns the state for the running engine. The static outlives engines, so each call compares
// serials and starts afresh on a change: going from serial 1 to 2 empties the slots and the
// reported set, and whatever was installed for engine 1 has to be installed again.
HostServicesState& ServicesState() {
    static HostServicesState state;
    engine::Engine* current = engine::Engine::Current();
    const uint64_t serial = current ? current->serial() : 0;
    if (state.serial != serial) {
        state.serial = serial;
        state.services = LuaHostServices{};
        state.reported.clear();
    }
    return state;
}

constexpr const char* kTrackEvent = "wa,init";

}  // namespace

LuaHostServices& LuaManager::Services() {
    return ServicesState().services;
}

void LuaManager::ReportMissing(std::string_view slot, std::string_view consequence) {
    HostServicesState& state = ServicesState();
    // A slot name enters the set once; on a repeat emplace gives false and the warning is skipped
    // until the engine changes.
    if (!state.reported.emplace(slot).second) return;
    Log::Format(LogLevel::Warning, "LuaManager: no {0} service is installed; {1}", slot, consequence);
}

void LuaManager::UnloadOwner(const LuaValue& owner) {
    const LuaHostServices& services = Services();
    if (!services.Unload) {
        ReportMissing("Unload", "loaded script texts are not released");
        return;
    }
    services.Unload(owner);
}

void LuaManager::SetLauncherProgress(float percent) {
    const LuaHostServices& services = Services();
    if (!services.SetLauncherProgress) {
        ReportMissing("SetLauncherProgress", "the launcher bar does not move");
        return;
    }
    services.SetLauncherProgress(percent);
}

void LuaManager::StartFailed(const std::string& error) {
    // Without a line break find gives npos and substr keeps the whole text; a traceback below the
    // first line is cut off.
    const std::string firstLine = error.substr(0, error.find('\n'));
    m_startFailure = firstLine;
    const LuaHostServices& services = Services();
    // An empty slot passes without a warning here; the reason stays readable through
    // StartFailure().
    if (services.ScriptsFailedToStart) services.ScriptsFailedToStart(firstLine);
}

void LuaManager::Track(const std::string& properties) {
    const LuaHostServices& services = Services();
    if (!services.Track) {
        ReportMissing("Track", "start-up progress is not reported");
        return;
    }
    services.Track(kTrackEvent, properties);
}
