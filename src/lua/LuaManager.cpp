#include "lua/LuaManager.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "base/Strings.h"
#include "data/Serialization.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using engine::Log;
using engine::LogLevel;
using Framework::Lua::LuaFunction;
using Framework::Lua::LuaHostServices;
using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;

namespace {

// The services of one engine, and which missing ones have been reported.
struct HostServicesState {
    uint64_t serial = 0;
    LuaHostServices services;
    std::set<std::string, std::less<>> reported;
};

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

// Logs once per engine that a service slot is empty.
void ReportMissing(std::string_view slot, std::string_view consequence) {
    HostServicesState& state = ServicesState();
    if (!state.reported.emplace(slot).second) return;
    Log::Format(LogLevel::Warning, "LuaManager: no {0} service is installed; {1}", slot, consequence);
}

// Releases everything loaded under `owner`.
void UnloadOwner(const LuaValue& owner) {
    const LuaHostServices& services = LuaManager::Services();
    if (!services.Unload) {
        ReportMissing("Unload", "loaded script texts are not released");
        return;
    }
    services.Unload(owner);
}

constexpr const char* kTrackEvent = "wa,init";
constexpr const char* kTrackLoadScripts = "{\"init_id\":3,\"init_desc\":\"加载lua文件\"}";
constexpr const char* kTrackReadFunctions = "{\"init_id\":4,\"init_desc\":\"获取lua方法\"}";

}  // namespace

LuaManager::~LuaManager() = default;

LuaHostServices& LuaManager::Services() {
    return ServicesState().services;
}

void LuaManager::SetLuaEnv(std::unique_ptr<Framework::Lua::LuaEnv> env) {
    if (m_pLuaEnv && m_pLuaEnv.get() != env.get()) Dispose();
    m_pLuaEnv = std::move(env);
}

// ---- the environment ----------------------------------------------------------------

void LuaManager::InitLuaEnv() {
    if (m_pLuaEnv) return;
    Framework::Lua::LuaEnvOptions options;
    options.loaders.push_back(&LuaManager::CustomLoader);
    options.binders.push_back(&Framework::Lua::BindLuaHost);
    for (const Framework::Lua::Binder& binder : Services().binders) options.binders.push_back(binder);
    auto env = std::make_unique<Framework::Lua::LuaEnv>(std::move(options));
    if (env->IsDisposed()) {
        Log::Error("LuaManager.InitLuaEnv failed! the Lua environment could not be created");
        return;
    }
    m_pLuaEnv = std::move(env);
    bInitCompleted = false;
}

base::Result<std::optional<std::string>> LuaManager::CustomLoader(std::string& filepath) {
    if (filepath == "emmy_core") return std::optional<std::string>();
    filepath = base::ReplaceAll(filepath, ".", "/");
    const std::string address = std::string(kScriptPrefix) + filepath + kScriptSuffix;
    const LuaHostServices& services = Services();
    if (!services.LoadTextSync) {
        ReportMissing("LoadTextSync", "scripts cannot be loaded by require");
        Log::Format(LogLevel::Error, "LuaManager.CustomLoader failed! path = {0} with err = {1}", address,
                    "no script content service");
        return base::Fail("no script content service for " + address);
    }
    const LuaValue owner(address);
    base::Result<std::string> text = services.LoadTextSync(address, owner);
    UnloadOwner(owner);
    if (!text) {
        Log::Format(LogLevel::Error, "LuaManager.CustomLoader failed! path = {0} with err = {1}", address,
                    text.error());
        return base::Fail(address + ": " + text.error());
    }
    return std::optional<std::string>(std::move(text).value());
}

void LuaManager::Dispose() {
    if (!m_pLuaEnv) return;
    m_pLuaEnv->Dispose();
    // A script may ask for this from inside a call the host is making into the
    // environment: the object stays (disposed, every call on it fails) until the
    // next frame, so that call returns safely.
    m_retiredEnv = std::move(m_pLuaEnv);
}

// ---- starting the scripts -----------------------------------------------------------------

void LuaManager::RestartLua() {
    // A start still in progress (map wait or registration) gives way to this one.
    ++m_startRun;
    ++m_registrationRun;
    m_startFailure.reset();
    Track(kTrackLoadScripts);
    const LuaHostServices& services = Services();
    m_loadHandle.reset();
    if (services.LoadTextAsync) {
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
    const std::shared_ptr<Framework::Lua::TextLoadHandle> handle = m_loadHandle;
    const uint64_t run = m_startRun;
    // A load that has already finished goes straight on to the registration.
    while (!handle->IsDone()) {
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
    if (address.size() <= prefix + suffix) return std::nullopt;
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

    const int total = static_cast<int>(entries.size());
    m_total = total;
    bool released = false;
    for (int index = 1; index <= total; ++index) {
        if (index % kEntriesPerFrame == 0 || index == total) {
            co_await engine::NextFrame();
            if (run != m_registrationRun) co_return;
        }
        const float progress = static_cast<float>(m_current) / static_cast<float>(total);
        ++m_current;
        const std::string& address = entries[static_cast<size_t>(index - 1)];
        if (std::optional<std::string> module = ModuleNameOf(address)) {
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
            UnloadOwner(LuaValue(this));
            released = true;
            if (!loaded) {
                StartFailed("the main script failed to start: " + loaded.error());
                co_return;
            }
        }
        SetLauncherProgress(30.0f + 60.0f * progress);
    }
    // An empty map starts nothing, but the map itself is released all the same.
    if (!released) UnloadOwner(LuaValue(this));
    co_await engine::NextFrame();
}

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
    if (auto ran = env.DoString("require 'Main'", "chunk"); !ran) return base::Fail(ran.error());

    auto awake = env.GetGlobal<LuaFunction>("Awake");
    auto init = env.GetGlobal<std::function<void()>>("Init");
    auto update = env.GetGlobal<std::function<void(float)>>("Update");
    auto quit = env.GetGlobal<std::function<void()>>("Quit");
    auto destory = env.GetGlobal<std::function<void()>>("Destory");
    auto pause = env.GetGlobal<std::function<void(bool)>>("Pause");
    for (const std::string* error :
         {awake ? nullptr : &awake.error(), init ? nullptr : &init.error(),
          update ? nullptr : &update.error(), quit ? nullptr : &quit.error(),
          destory ? nullptr : &destory.error(), pause ? nullptr : &pause.error()}) {
        if (error) {
            Log::Format(LogLevel::Error, "LuaManager.LoadMain failed! {0}", *error);
            return base::Fail(*error);
        }
    }
    m_pInit = std::move(init).value();
    m_pUpdate = std::move(update).value();
    m_pQuit = std::move(quit).value();
    m_pDestory = std::move(destory).value();
    m_pPause = std::move(pause).value();

    Track(kTrackReadFunctions);
    if (const LuaFunction& fn = awake.value(); !fn.empty()) {
        if (base::Status called = fn.Call(); !called) return called;
    }
    bInitCompleted = true;
    return base::Ok();
}

void LuaManager::SafeDoString(const std::string& scriptContent) {
    if (!m_pLuaEnv) {
        Log::Warning("LuaManager.SafeDoString: there is no Lua environment");
        return;
    }
    (void)m_pLuaEnv->DoString(scriptContent, "chunk");  // a failure is reported by the environment
}

void LuaManager::UnloadModule(const std::string& module) {
    if (!m_pLuaEnv) {
        Log::Warning("LuaManager.UnloadModule: there is no Lua environment");
        return;
    }
    // package.loaded[module] = nil, written through the table rather than as a
    // chunk built from the name, so no module name can change what runs.
    auto loaded = m_pLuaEnv->GetGlobal<LuaTable>("package.loaded");
    if (!loaded || loaded->empty()) {
        Log::Format(LogLevel::Error, "LuaManager.UnloadModule failed! module = {0} with err = {1}", module,
                    loaded ? std::string("package.loaded is missing") : loaded.error());
        return;
    }
    (void)loaded->Set(module, nullptr);  // a failure (a script's metamethod) is reported by the bridge
}

// ---- script events -------------------------------------------------------------------------

void LuaManager::SetDispathcLuaEventFunc(LuaFunction action) {
    m_pDispatcher = std::move(action);
}

base::Status LuaManager::DispathcLuaEvent(const std::vector<LuaValue>& args) {
    if (!m_pDispatcher) return base::Ok();
    auto results = m_pDispatcher.Invoke(args);
    if (!results) return base::Fail(results.error());
    return base::Ok();
}

// ---- engine callbacks ------------------------------------------------------------------------

void LuaManager::Start() {
    StartCoroutine(CallInitWhenReady());
}

engine::Routine LuaManager::CallInitWhenReady() {
    co_await engine::WaitUntil([this] { return bInitCompleted; });
    if (m_pInit) m_pInit();
}

void LuaManager::Update() {
    m_retiredEnv.reset();  // no call into it is running between frames
    if (m_pUpdate) m_pUpdate(engine::Time::deltaTime());
    if (m_pLuaEnv) (void)m_pLuaEnv->Tick();
}

void LuaManager::OnApplicationPause(bool paused) {
    if (m_pPause) m_pPause(paused);
}

void LuaManager::OnApplicationQuit() {
    UGlobalSingleton::OnApplicationQuit();
    if (m_pQuit) m_pQuit();
}

void LuaManager::OnDisable() {
    if (m_pDestory) m_pDestory();
}

void LuaManager::OnDestroy() {
    Reset();
    m_pPause = nullptr;
    Dispose();
}

// ---- services --------------------------------------------------------------------------------

void LuaManager::SetLauncherProgress(float percent) {
    const LuaHostServices& services = Services();
    if (!services.SetLauncherProgress) {
        ReportMissing("SetLauncherProgress", "the launcher bar does not move");
        return;
    }
    services.SetLauncherProgress(percent);
}

void LuaManager::StartFailed(const std::string& error) {
    const std::string firstLine = error.substr(0, error.find('\n'));
    m_startFailure = firstLine;
    const LuaHostServices& services = Services();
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
