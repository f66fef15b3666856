// Names of classes and values for messages.
#include "scripting/TypeNames.h"

#include <cxxabi.h>

#include <cstdlib>

#include "scripting/Context.h"

namespace Framework::Lua {

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

std::string ClassNameOf(lua_State* L, const ClassTraits& traits) {
    if (BridgeContext* ctx = BridgeContext::Of(L)) {
        if (ClassInfo* info = ctx->Find(traits.key)) return info->name;
    }
    return Demangle(traits.type->name());
}

std::string TypeNameAt(lua_State* L, int idx) {
    int type = lua_type(L, idx);
    if (type == LUA_TNONE) return "no value";
    if (type == LUA_TUSERDATA) {
        ObjectView view = ViewObject(L, idx);
        if (view.cls) return view.cls->name;
        if (luaL_getmetafield(L, idx, "__name") == LUA_TSTRING) {
            std::string name = lua_tostring(L, -1);
            lua_pop(L, 1);
            return name;
        }
    }
    if (type == LUA_TNUMBER) return lua_isinteger(L, idx) ? "integer" : "number";
    return lua_typename(L, type);
}

}  // namespace Framework::Lua
