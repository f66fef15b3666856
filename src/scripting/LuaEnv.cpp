// LuaEnv: creating the environment (libraries, loading rules, script modules,
// binders), registering loaders and preloads, and disposing of it.
#include "scripting/LuaEnv.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/FinalizerGuards.h"
#include "scripting/ScriptLibraries.h"
#include "scripting/ScriptModules.h"
#include "scripting/TextOnlyLoading.h"

namespace Framework::Lua {

namespace {

// The setting that makes an environment a developer one when its options leave it open.
bool DeveloperModeSetting() {
    engine::Engine* engine = engine::Engine::Current();
    return engine && engine->settings().GetBool("lua.developer_mode", false);
}

}  // namespace

LuaEnv::LuaEnv(std::vector<Binder> binders) : LuaEnv(LuaEnvOptions{std::move(binders), {}, {}, 0}) {}

LuaEnv::LuaEnv(LuaEnvOptions options)
    : gcStepKb_(options.gcStepKb), developerMode_(options.developerMode.value_or(DeveloperModeSetting())) {
    L_ = luaL_newstate();
    if (!L_) {
        engine::Log::Error("Lua bridge: cannot create a Lua state (out of memory)");
        return;
    }
    context_ = std::make_unique<BridgeContext>(L_);
    context_->SetReporter(std::move(options.reporter));
    context_->loaders = std::move(options.loaders);
    luaL_openlibs(L_);
    InstallFinalizerGuards(L_);
    InstallTextOnlyLoading(L_, developerMode_);
    if (developerMode_)
        engine::Log::Warning("Lua developer mode: scripts have the full standard libraries and native modules");
    else
        RestrictLibraries(L_);
    RegisterScriptModules(*this);
    RegisterBridgeHelpers(*this);
    lua_settop(L_, 0);
    for (const Binder& binder : options.binders) Bind(binder);
}

LuaEnv::~LuaEnv() {
    Dispose();
}

void LuaEnv::Bind(const Binder& binder) {
    if (!L_ || !binder) return;
    int top = lua_gettop(L_);
    try {
        binder(*this);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Error, "Lua bridge: a binder failed: {0}", e.what());
    } catch (...) {
        engine::Log::Error("Lua bridge: a binder failed");
    }
    lua_settop(L_, top);
}

void LuaEnv::AddLoader(Loader loader) {
    if (context_ && loader) context_->loaders.push_back(std::move(loader));
}

void LuaEnv::AddPreload(std::string_view name, lua_CFunction open) {
    if (!L_) return;
    int top = lua_gettop(L_);
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "preload");
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushcfunction(L_, open);
    lua_rawset(L_, -3);
    lua_settop(L_, top);
}

void LuaEnv::SetErrorReporter(ErrorReporter reporter) {
    if (context_) context_->SetReporter(std::move(reporter));
}

void LuaEnv::Dispose() {
    if (!context_) return;
    lua_State* L = L_;
    L_ = nullptr;
    context_->anchor()->L = nullptr;  // references stop touching the state now
    if (context_->callDepth > 0) {
        // Inside a call into Lua (a script asked for it): close when it returns.
        BridgeContext* ctx = context_.get();
        ctx->pendingClose = std::move(context_);
        return;
    }
    lua_close(L);
    context_.reset();
}

}  // namespace Framework::Lua
