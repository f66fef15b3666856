// LuaManager: the Lua environment (creation with the script loader and the
// binders, disposal), the script loader itself, and running or forgetting
// script chunks in it.
#include "lua/LuaManager.h"

#include <utility>

#include "base/Strings.h"
#include "engine/core/Log.h"

using engine::Log;
using engine::LogLevel;
using Framework::Lua::LuaHostServices;
using Framework::Lua::LuaTable;
using Framework::Lua::LuaValue;

LuaManager::~LuaManager() = default;

void LuaManager::SetLuaEnv(std::unique_ptr<Framework::Lua::LuaEnv> env) {
    // A different environment being replaced goes through Dispose, so it is kept as retired until
    // the next Update instead of being destroyed by the assignment below. Passing null just
    // disposes of the current one.
    if (m_pLuaEnv && m_pLuaEnv.get() != env.get()) Dispose();
    m_pLuaEnv = std::move(env);
}

void LuaManager::InitLuaEnv() {
    // An existing environment is kept, so a restart reuses it with its globals and depends on
    // UnloadModule to make the scripts load again.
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
    // Stored only once creation has succeeded, so a failure leaves m_pLuaEnv null, which the other
    // methods test for.
    m_pLuaEnv = std::move(env);
    bInitCompleted = false;
}

base::Result<std::optional<std::string>> LuaManager::CustomLoader(std::string& filepath) {
    // This name is answered with neither text nor error, before any service is asked.
    if (filepath == "emmy_core") return std::optional<std::string>();
    // Changes the caller's string too: "UI.Login" becomes "UI/Login", and the Lua binding of
    // CustomLoader returns that rewritten path as its second result.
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
    // Released before the result is checked, so a failed load is cleaned up as well. The text is a
    // separate string held in the result, and the address serves as owner, so other loads are not
    // affected.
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
    // The name must be in the dotted form that require used, since it is the key into this table.
    if (!loaded || loaded->empty()) {
        Log::Format(LogLevel::Error, "LuaManager.UnloadModule failed! module = {0} with err = {1}", module,
                    loaded ? std::string("package.loaded is missing") : loaded.error());
        return;
    }
    (void)loaded->Set(module, nullptr);  // a failure (a script's metamethod) is reported by the bridge
}
