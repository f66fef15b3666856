// The Lua face of the host: LuaManager, ExceptionManager and RunTimeDebug.
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "lua/ExceptionManager.h"
#include "lua/LuaManager.h"
#include "lua/RunTimeDebug.h"
#include "scripting/LuaBridge.h"

namespace Framework::Lua {

namespace {

// LuaManager.Instance:DispathcLuaEvent(name, ...): the arguments after self go to
// the dispatcher as they are. Returns 1 (dispatched or dropped), 0 (the
// dispatcher failed; logged) or -1 with a message pushed (bad self).
int DispatchFromLuaImpl(lua_State* L) noexcept {
    try {
        Resolved self = ResolveObject(L, 1, TraitsOf<LuaManager>());
        if (self.status != Resolve::Ok) {
            std::string got = self.status == Resolve::Destroyed ? "a destroyed LuaManager" : TypeNameAt(L, 1);
            std::string msg = "bad self to 'LuaManager:DispathcLuaEvent' (LuaManager expected, got " + got +
                              "); call methods with ':'";
            lua_pushlstring(L, msg.data(), msg.size());
            return -1;
        }
        std::vector<LuaValue> args;
        const int top = lua_gettop(L);
        args.reserve(static_cast<size_t>(top > 1 ? top - 1 : 0));
        for (int i = 2; i <= top; ++i) args.push_back(LuaValue::FromStack(L, i));
        return static_cast<LuaManager*>(self.ptr)->DispathcLuaEvent(args) ? 1 : 0;
    } catch (const std::exception& e) {
        lua_pushfstring(L, "LuaManager:DispathcLuaEvent: %s", e.what());
        return -1;
    } catch (...) {
        lua_pushliteral(L, "LuaManager:DispathcLuaEvent failed");
        return -1;
    }
}

// Writes a script's print() to the engine log, so script lines land with the
// framework's own (and in the on-screen log viewer) instead of on raw stdout.
void LogPrinted(const char* text, size_t length) noexcept {
    try {
        engine::Log::Print(std::string_view(text, length));
    } catch (...) {
        // Logging must never raise into the script.
    }
}

// Lua's own print rule (tostring of each argument, tab separated). Only Lua values
// live while Lua may raise an error from a __tostring, so nothing native is skipped.
int LuaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&buffer, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    LogPrinted(text, length);
    return 0;
}

int DispatchFromLua(lua_State* L) {
    const int result = DispatchFromLuaImpl(L);
    if (result < 0) return RaiseError(L);
    lua_pushboolean(L, result);
    return 1;
}

}  // namespace

void BindLuaHost(LuaEnv& env) {
    lua_pushcfunction(env.state(), &LuaPrint);
    lua_setglobal(env.state(), "print");
    env.Class<LuaManager>("LuaManager")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return LuaManager::Instance(); })
        .Method("InitLuaEnv", &LuaManager::InitLuaEnv)
        .Static("CustomLoader",
                [](std::string filepath) -> std::tuple<std::optional<std::string>, std::string> {
                    base::Result<std::optional<std::string>> text = LuaManager::CustomLoader(filepath);
                    if (!text) throw std::runtime_error(text.error());
                    return {std::move(text).value(), filepath};
                })
        .Method("RestartLua", [](LuaManager& self) { self.RestartLua(); })
        .Method("RestartLua",
                [](LuaManager& self, std::string luaFilesText) {
                    self.StartCoroutine(self.RestartLua(std::move(luaFilesText)));
                })
        .Method("ReloadMain", &LuaManager::ReloadMain)
        .Method("LoadMain", [](LuaManager& self) { return self.LoadMain().ok(); })
        .Method("SafeDoString", &LuaManager::SafeDoString)
        .Method("UnloadModule", &LuaManager::UnloadModule)
        .Method("SetDispathcLuaEventFunc", &LuaManager::SetDispathcLuaEventFunc)
        .RawMethod("DispathcLuaEvent", &DispatchFromLua)
        .Method("Dispose", &LuaManager::Dispose)
        .Property("bInitCompleted", &LuaManager::InitCompleted)
        .Property("m_total", &LuaManager::Total)
        .Property("m_current", &LuaManager::CurrentCount)
        .Property("m_failed", &LuaManager::Failed)
        .Property("HasDispatcher", &LuaManager::HasDispatcher);

    env.Class<ExceptionManager>("ExceptionManager")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return ExceptionManager::Instance(); })
        .StaticProperty(
            "m_exceptionToLua", [] { return ExceptionManager::m_exceptionToLua; },
            [](ExceptionManager::ExceptionCallback callback) {
                ExceptionManager::m_exceptionToLua = std::move(callback);
            })
        .Method("SetExceptionCallback", &ExceptionManager::SetExceptionCallback);

    env.Class<RunTimeDebug>("RunTimeDebug")
        .Base<engine::Behaviour>()
        .StaticProperty("Instance", [] { return RunTimeDebug::Instance(); })
        .Method("Init", &RunTimeDebug::Init)
        .Field("exitTime", &RunTimeDebug::exitTime)
        .Field("enterTime", &RunTimeDebug::enterTime);
}

}  // namespace Framework::Lua
