// LocalizationManager: the class-wide values of the running engine, the
// instance's life and its reset when the engine changes, and the callbacks'
// protection.
#include "localisation/LocalizationManager.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;

namespace {

// The class-wide values, for one engine.
struct ClassState {
    uint64_t engineSerial = 0;
    bool initialize = false;
    std::string curLanguage = LocalizationManager::kDefaultLanguage;
    Framework::Lua::LuaValue localizers;
};

// Having no engine counts as serial 0, so going from an engine to none is a change like any other.
uint64_t CurrentEngineSerial() {
    engine::Engine* current = engine::Engine::Current();
    return current ? current->serial() : 0;
}

// Returns the class-wide values, reset to their defaults if the engine has changed since the last
// call. After a move from serial 1 to 2, for example, the language is kDefaultLanguage again and
// the Localizers value is dropped. Fetch the values anew rather than keeping a reference, since a
// reset overwrites them in place.
ClassState& State() {
    static ClassState state;
    const uint64_t serial = CurrentEngineSerial();
    if (serial != state.engineSerial) {
        state = ClassState{};
        state.engineSerial = serial;
    }
    return state;
}

}  // namespace

// ---- class-wide values ----

bool& LocalizationManager::Initialize() {
    return State().initialize;
}
std::string& LocalizationManager::curLanguage() {
    return State().curLanguage;
}
Framework::Lua::LuaValue& LocalizationManager::Localizers() {
    return State().localizers;
}

LocalizationManager::LocalizationManager()
    : APP_LAUNCHER_TEXT{"TXT_TIP_CHECK_SERVER"}, engineSerial_(CurrentEngineSerial()) {
    // The mirror list is made before the instance's owner, so it outlives the instance at exit.
    (void)ScriptMirrors();
}

LocalizationManager::~LocalizationManager() {
    // Whatever the scripts copied from this instance's table is no longer true.
    ClearScriptMirrors();
}

// Brings the instance over to the current engine. Callbacks still waiting are dropped without
// being run, and the listed items are forgotten without being touched. Entry ids keep counting up,
// so an id from before is not handed out again.
void LocalizationManager::Sync() {
    const uint64_t serial = CurrentEngineSerial();
    if (serial == engineSerial_) return;
    engineSerial_ = serial;
    ++loadSequence_;  // loads started under the earlier engine never apply
    loadPending_ = false;
    waiting_.clear();
    list_.clear();
    live_.clear();
    SetTable({});
}

void LocalizationManager::InvokeCallback(const Callback& cb) {
    if (!cb) return;
    try {
        cb();
    } catch (const std::exception& e) {
        Log::Format(LogLevel::Error, "LocalizationManager callback failed! err = {0}", e.what());
    } catch (...) {
        Log::Error("LocalizationManager callback failed! err = unknown exception");
    }
}
