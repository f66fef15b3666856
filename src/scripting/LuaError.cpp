// Raising Lua errors from native code, the protected calls' message handler,
// and reporting what it produced.
#include "scripting/LuaError.h"

#include <string_view>

#include "scripting/Context.h"

namespace Framework::Lua {

int RaiseError(lua_State* L) {
    // Prefixed with the calling script's position. A property getter or setter runs
    // under the instance metamethod (a C function), whose caller is the script.
    lua_Debug ar;
    const bool viaCFunction = lua_getstack(L, 1, &ar) && lua_getinfo(L, "S", &ar) && ar.what[0] == 'C';
    luaL_where(L, viaCFunction ? 2 : 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int TracebackHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

std::string ReportCallError(lua_State* L, int status) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string full = text ? std::string(text, len) : std::string("(error object is not a string)");
    if (status == LUA_ERRMEM) full = "not enough memory";
    LuaError error;
    static constexpr std::string_view kMarker = "\nstack traceback:";
    auto at = full.find(kMarker);
    if (at == std::string::npos) {
        error.message = full;
    } else {
        error.message = full.substr(0, at);
        error.traceback = full.substr(at + 1);
    }
    if (BridgeContext* ctx = BridgeContext::Of(L)) ctx->Report(error);
    return full;
}

}  // namespace Framework::Lua
