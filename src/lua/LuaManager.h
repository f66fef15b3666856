#pragma once
// LuaManager: the host of the game's Lua scripts.
//
// It owns the one Lua environment of the process, resolves every `require` to
// the content address "Assets/Scripts/<module path>.txt", registers the scripts
// named by the script map "Assets/Configs/LuaMapFile.txt", runs the main script
// "Main", calls its global lifecycle functions from the engine's callbacks and
// relays events from native code to the one dispatcher the scripts register.
//
//     LuaManager::Instance()->RestartLua();                           // the launcher, once content is ready
//     LuaManager::Instance()->DispathcLuaEvent({"EVENT_AD_END", 1, 40000});   // any native code
//
// The main script's globals, each optional: "Awake" (after every (re)load of
// Main), "Init" (once, after the first load), "Update(dt)" (every frame),
// "Pause(paused)", "Quit" (application quit), "Destory" (the host is disabled).
//
// Content, analytics and the launcher bar are reached through Services()
// (LuaHostServices.h), which the modules above fill in at start-up.
//
// Everything runs on the main thread. Every call into Lua is protected: an
// error is logged with its traceback and the frame goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "define/GameDefine.h"
#include "common/UGlobalSingleton.h"
#include "engine/core/Routine.h"
#include "lua/LuaHostServices.h"
#include "scripting/LuaEnv.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"

class LuaManager : public Common::Template::UGlobalSingleton<LuaManager> {
    STOREY_COMPONENT(LuaManager)

  public:
    // The content address of the script map.
    static constexpr std::string_view kLuaMapFile = Game::GameDefine::ASSET_LUA_MAP_FILES_BUILD;
    // Prefix and suffix of every script's content address.
    static constexpr const char* kScriptPrefix = "Assets/Scripts/";
    static constexpr const char* kScriptSuffix = ".txt";
    // Entries registered per frame.
    static constexpr int kEntriesPerFrame = 20;

    LuaManager() = default;
    ~LuaManager() override;

    // The services of the current engine (a new engine starts with empty slots).
    static Framework::Lua::LuaHostServices& Services();

    // The environment (none until InitLuaEnv). Setting one replaces (and disposes) the old.
    Framework::Lua::LuaEnv* LuaEnv() const { return m_pLuaEnv.get(); }
    void SetLuaEnv(std::unique_ptr<Framework::Lua::LuaEnv> env);

    // Creates the environment with the script loader, the script modules, the
    // host's classes and every binder of Services(); nothing when one exists.
    void InitLuaEnv();

    // The environment's script loader: "emmy_core" is left to other loaders;
    // otherwise the dots of `filepath` become "/" (written back: it is the chunk's
    // name) and the text at "Assets/Scripts/<filepath>.txt" is loaded within the
    // frame and released at once. A failure is logged and returned.
    static base::Result<std::optional<std::string>> CustomLoader(std::string& filepath);

    // Starts (or restarts) the scripts: loads the script map, then registers its
    // entries over the following frames and runs Main.
    void RestartLua();
    // The registration routine for a script map text (JSON {"target": [addresses]}).
    // Start it on this host: `host->StartCoroutine(host->RestartLua(text))`.
    engine::Routine RestartLua(std::string luaFilesText);

    // Unloads "Main" and loads it again.
    void ReloadMain();
    // `require 'Main'`, reads the lifecycle functions and calls "Awake", then marks
    // the host initialised. A failure is logged and returned (the initialised mark
    // keeps its earlier value).
    base::Status LoadMain();
    // Runs a text chunk named "chunk"; a failure is logged, never returned.
    void SafeDoString(const std::string& scriptContent);
    // Forgets a loaded module, so that the next `require` runs its file again.
    void UnloadModule(const std::string& module);

    // Registers the scripts' event dispatcher (replaces an earlier one; an empty function clears it).
    void SetDispathcLuaEventFunc(Framework::Lua::LuaFunction action);
    // Calls the dispatcher with the elements of `args` as its arguments (the event
    // name first). Without a dispatcher the event is dropped (ok). An error inside
    // the dispatcher is logged with its traceback and returned as the failure.
    base::Status DispathcLuaEvent(const std::vector<Framework::Lua::LuaValue>& args);

    // Disposes the environment if there is one (a later InitLuaEnv makes a new one).
    void Dispose();

    // State, for scripts, tools and tests.
    bool InitCompleted() const { return bInitCompleted; }
    int Total() const { return m_total; }
    int CurrentCount() const { return m_current; }
    int Failed() const { return m_failed; }
    // Why the latest start of the scripts ended before the game ran (its first
    // line), or none: a start in progress or one that succeeded.
    const std::optional<std::string>& StartFailure() const { return m_startFailure; }
    bool HasDispatcher() const { return static_cast<bool>(m_pDispatcher); }
    const std::shared_ptr<Framework::Lua::TextLoadHandle>& LoadHandle() const { return m_loadHandle; }

    // The module a script address names: "Assets/Scripts/ui/login/view.txt" ->
    // "ui.login.view"; none for an address outside "Assets/Scripts/" or without
    // the ".txt" ending.
    static std::optional<std::string> ModuleNameOf(const std::string& address);

  protected:
    void Init() override {}
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    // Logs once per engine that a service slot is empty.
    static void ReportMissing(std::string_view slot, std::string_view consequence);
    // Releases everything loaded under `owner` (through the Unload service).
    static void UnloadOwner(const Framework::Lua::LuaValue& owner);

    void Reset();
    base::Status ReloadMainStatus();
    engine::Routine WaitForLuaMap();
    engine::Routine CallInitWhenReady();
    void SetLauncherProgress(float percent);
    void Track(const std::string& properties);
    // Records and reports (ScriptsFailedToStart) that the current start failed.
    void StartFailed(const std::string& error);

    std::unique_ptr<Framework::Lua::LuaEnv> m_pLuaEnv;
    std::unique_ptr<Framework::Lua::LuaEnv> m_retiredEnv;  // disposed, kept until the next frame
    std::function<void()> m_pInit;
    std::function<void(float)> m_pUpdate;
    std::function<void()> m_pQuit;
    std::function<void()> m_pDestory;
    std::function<void(bool)> m_pPause;
    Framework::Lua::LuaFunction m_pDispatcher;
    bool bInitCompleted = false;
    int m_total = 0;
    int m_current = 0;
    int m_failed = 0;
    std::shared_ptr<Framework::Lua::TextLoadHandle> m_loadHandle;
    std::optional<std::string> m_startFailure;
    // Counts starts and registrations, so that a newer one stops an older one still running.
    uint64_t m_startRun = 0;
    uint64_t m_registrationRun = 0;
};

namespace Framework::Lua {
// Registers LuaManager, ExceptionManager and RunTimeDebug (every host environment has them).
void BindLuaHost(LuaEnv& env);
}  // namespace Framework::Lua
