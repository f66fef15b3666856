// LuaManager: starting the scripts. The script map is loaded, its entries are
// registered over the following frames, and the main script is loaded with its
// lifecycle functions.
#include "lua/LuaManager.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/Strings.h"
#include "data/Serialization.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;
using Framework::Lua::LuaFunction;
using Framework::Lua::LuaHostServices;
using Framework::Lua::LuaValue;

namespace {

constexpr const char* kTrackLoadScripts = "{\"init_id\":3,\"init_desc\":\"加载lua文件\"}";
constexpr const char* kTrackReadFunctions = "{\"init_id\":4,\"init_desc\":\"获取lua方法\"}";

}  // namespace

void LuaManager::RestartLua() {
    // A start still in progress (map wait or registration) gives way to this one.
    ++m_startRun;
    ++m_registrationRun;
    m_startFailure.reset();
    Track(kTrackLoadScripts);
    const LuaHostServices& services = Services();
    // Cleared first, so that without the service the handle stays null and the check below reports
    // the failure; a service that returns null ends there too.
    m_loadHandle.reset();
    if (services.LoadTextAsync) {
        // The host itself is the owner key; UnloadOwner passes the same value later to release the
        // map.
        m_loadHandle = services.LoadTextAsync(std::string(kLuaMapFile), LuaValue(this));
    } else {
        ReportMissing("LoadTextAsync", "the script map cannot be loaded");
    }
    if (!m_loadHandle) {
        Log::Format(LogLevel::Error, "LuaManager.RestartLua failed! path = {0} with err = {1}", kLuaMapFile,
                    "the load could not begin");
        StartFailed("the script map " + std::string(kLuaMapFile) + " could not be loaded");
        return;
    }
    StartCoroutine(WaitForLuaMap());
}

engine::Routine LuaManager::WaitForLuaMap() {
    // The local copy keeps the handle alive over the frame waits, as a newer RestartLua() resets
    // the member.
    const std::shared_ptr<Framework::Lua::TextLoadHandle> handle = m_loadHandle;
    const uint64_t run = m_startRun;
    // A load that has already finished goes straight on to the registration.
    while (!handle->IsDone()) {
        // The map load fills 10 to 30 percent of the bar: half loaded gives 10 + 20 * 0.5 = 20.
        SetLauncherProgress(10.0f + 20.0f * std::clamp(handle->PercentComplete(), 0.0f, 1.0f));
        co_await engine::NextFrame();
        if (run != m_startRun) co_return;  // a newer start took over
    }
    std::optional<std::string> text = handle->Text();
    if (!text) {
        Log::Format(LogLevel::Error, "LuaManager.RestartLua failed! path = {0} with err = {1}", kLuaMapFile,
                    "the script map did not load");
        StartFailed("the script map " + std::string(kLuaMapFile) + " did not load");
        co_return;
    }
    StartCoroutine(RestartLua(std::move(*text)));
}

std::optional<std::string> LuaManager::ModuleNameOf(const std::string& address) {
    if (!base::StartsWith(address, kScriptPrefix) || !base::EndsWith(address, kScriptSuffix))
        return std::nullopt;
    const size_t prefix = std::string_view(kScriptPrefix).size();
    const size_t suffix = std::string_view(kScriptSuffix).size();
    // Rejects an address with an empty module name: "Assets/Scripts/.txt" is 19 characters,
    // exactly 15 + 4.
    if (address.size() <= prefix + suffix) return std::nullopt;
    // For "Assets/Scripts/ui/login/view.txt" this takes the 32 - 15 - 4 = 13 characters
    // "ui/login/view".
    std::string module = address.substr(prefix, address.size() - prefix - suffix);
    module = base::ReplaceAll(module, "/", ".");
    return module;
}

engine::Routine LuaManager::RestartLua(std::string luaFilesText) {
    // Only the latest registration runs: an earlier one still in progress stops
    // at its next frame instead of counting into this one.
    const uint64_t run = ++m_registrationRun;
    m_startFailure.reset();
    Reset();
    // On a restart the environment is kept, so modules loaded earlier stay in it until the loop
    // below unloads them.
    InitLuaEnv();
    std::vector<std::string> entries;
    std::optional<std::string> mapError;
    if (auto map = Common::Template::Serialization<std::string>::FromJson(luaFilesText); map) {
        entries = std::move(map->target);
    } else {
        Log::Format(LogLevel::Error, "LuaManager.RestartLua failed! path = {0} with err = {1}", kLuaMapFile,
                    map.error());
        mapError = "the script map " + std::string(kLuaMapFile) + " cannot be read: " + map.error();
    }
    co_await engine::NextFrame();
    if (run != m_registrationRun) co_return;
    if (mapError) {
        StartFailed(*mapError);
    } else if (entries.empty()) {
        Log::Format(LogLevel::Warning, "LuaManager: the script map {0} names no scripts; nothing starts",
                    kLuaMapFile);
        StartFailed("the script map " + std::string(kLuaMapFile) + " names no scripts");
    }

    // After a failure above, total is 0: the loop is skipped, Main does not run, and only the
    // release at the end follows.
    const int total = static_cast<int>(entries.size());
    m_total = total;
    bool released = false;
    for (int index = 1; index <= total; ++index) {
        // Waits before every twentieth entry and before the last: 45 entries pause ahead of 20, 40
        // and 45. The last wait gives the load of Main a fresh frame.
        if (index % kEntriesPerFrame == 0 || index == total) {
            co_await engine::NextFrame();
            if (run != m_registrationRun) co_return;
        }
        const float progress = static_cast<float>(m_current) / static_cast<float>(total);
        ++m_current;
        const std::string& address = entries[static_cast<size_t>(index - 1)];
        if (std::optional<std::string> module = ModuleNameOf(address)) {
            // Only forgets the module; its file runs again when Main, or a script that Main pulls
            // in, next requires it.
            UnloadModule(*module);
        } else {
            Log::Format(
                LogLevel::Warning,
                "LuaManager: skipped script map entry {0} = {1}: not of the form Assets/Scripts/<module>.txt",
                index, address);
        }
        if (m_current == total) {
            Log::Format(LogLevel::Log, "LuaManager: lua files registered, total = {0} failed = {1}", total,
                        m_failed);
            base::Status loaded = ReloadMainStatus();
            // Released before the result is checked, so a failed Main does not leave the map
            // loaded.
            UnloadOwner(LuaValue(this));
            released = true;
            if (!loaded) {
                StartFailed("the main script failed to start: " + loaded.error());
                co_return;
            }
        }
        // Entries fill 30 to 90 percent. The fraction was taken before the count went up, so the
        // last of 45 reaches 30 + 60 * 44/45, about 88.7.
        SetLauncherProgress(30.0f + 60.0f * progress);
    }
    // An empty map starts nothing, but the map itself is released all the same.
    if (!released) UnloadOwner(LuaValue(this));
    co_await engine::NextFrame();
}

// Drops the counts and the lifecycle functions, so the engine's callbacks have nothing old to call
// while the new scripts register. OnDestroy calls it before Dispose, letting the functions go
// while their environment still exists.
void LuaManager::Reset() {
    m_total = 0;
    m_current = 0;
    m_pInit = nullptr;
    m_pUpdate = nullptr;
    m_pQuit = nullptr;
    m_pDestory = nullptr;
    m_pPause = nullptr;
}

void LuaManager::ReloadMain() {
    (void)ReloadMainStatus();
}

base::Status LuaManager::ReloadMainStatus() {
    if (m_pLuaEnv) UnloadModule("Main");
    return LoadMain();
}

base::Status LuaManager::LoadMain() {
    if (!m_pLuaEnv) return base::Fail("no Lua environment");
    Framework::Lua::LuaEnv& env = *m_pLuaEnv;
    // require runs Main's file only if the module is not loaded yet, which is why ReloadMainStatus
    // unloads it first.
    if (auto ran = env.DoString("require 'Main'", "chunk"); !ran) return base::Fail(ran.error());

    auto awake = env.GetGlobal<LuaFunction>("Awake");
    auto init = env.GetGlobal<std::function<void()>>("Init");
    auto update = env.GetGlobal<std::function<void(float)>>("Update");
    auto quit = env.GetGlobal<std::function<void()>>("Quit");
    auto destory = env.GetGlobal<std::function<void()>>("Destory");
    auto pause = env.GetGlobal<std::function<void(bool)>>("Pause");
    // Each good read gives a null pointer, each bad one its message; the first message in this
    // order ends the load.
    for (const std::string* error :
         {awake ? nullptr : &awake.error(), init ? nullptr : &init.error(),
          update ? nullptr : &update.error(), quit ? nullptr : &quit.error(),
          destory ? nullptr : &destory.error(), pause ? nullptr : &pause.error()}) {
        if (error) {
            Log::Format(LogLevel::Error, "LuaManager.LoadMain failed! {0}", *error);
            return base::Fail(*error);
        }
    }
    // Stored only when all six reads succeeded, so a failed read during ReloadMain() leaves the
    // earlier functions in use.
    m_pInit = std::move(init).value();
    m_pUpdate = std::move(update).value();
    m_pQuit = std::move(quit).value();
    m_pDestory = std::move(destory).value();
    m_pPause = std::move(pause).value();

    Track(kTrackReadFunctions);
    if (const LuaFunction& fn = awake.value(); !fn.empty()) {
        // An absent Awake is skipped. A failing one returns before the mark below is set, with the
        // new functions already stored.
        if (base::Status called = fn.Call(); !called) return called;
    }
    // Ends the wait in CallInitWhenReady, which calls Init once; a later reload finds that routine
    // finished.
    bInitCompleted = true;
    return base::Ok();
}
