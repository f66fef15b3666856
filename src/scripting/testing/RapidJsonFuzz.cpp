#include "scripting/testing/RapidJsonFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "scripting/LuaInclude.h"
#include "scripting/RapidJson.h"

namespace Framework::Lua::Testing {

namespace {

// Called with the module; returns the checker, called with each input.
constexpr const char* kChecker = R"lua(
local json = ...
local sorted = {sort_keys = true}

-- Strings of a decoded value: every one must be valid UTF-8 (utf8.len fails on
-- malformed bytes; surrogates and values past U+10FFFF are refused as well).
local function strings_ok(v, depth)
    if type(v) == "string" then
        if not utf8.len(v) then return false end
        for _, c in utf8.codes(v) do
            if (c >= 0xD800 and c <= 0xDFFF) or c > 0x10FFFF then return false end
        end
        return true
    end
    if type(v) ~= "table" or depth > 1100 then return true end
    for k, x in pairs(v) do
        if not strings_ok(k, depth + 1) or not strings_ok(x, depth + 1) then return false end
    end
    return true
end

return function(text)
    local v, err = json.decode(text)
    if v == nil then
        assert(type(err) == "string" and err:find("^rapidjson.decode: "), tostring(err))
        return
    end
    assert(strings_ok(v, 0), "decode gave a string that is not valid UTF-8")
    local out, why = json.encode(v, sorted)
    if out == nil then
        assert(type(why) == "string" and why:find("NaN or infinity", 1, true), tostring(why))
        return
    end
    local again, err2 = json.decode(out)
    assert(again ~= nil, "the encoded text does not decode: " .. tostring(err2))
    local out2, why2 = json.encode(again, sorted)
    assert(out2 ~= nil, "the decoded text does not encode again: " .. tostring(why2))
    assert(out2 == out, "encode(decode(encode(x))) differs from encode(x)")
end
)lua";

[[noreturn]] void Die(const char* what, const char* message) {
    std::fprintf(stderr, "%s: %s\n", what, message ? message : "?");
    std::abort();
}

struct FuzzState {
    lua_State* L = nullptr;
    int checker = LUA_NOREF;

    FuzzState() {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_loadbufferx(L, kChecker, std::string_view(kChecker).size(), "=rapidjson fuzz checker", "t") != LUA_OK)
            Die("rapidjson fuzz checker", lua_tostring(L, -1));
        luaL_requiref(L, "rapidjson", &luaopen_rapidjson, 0);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) Die("rapidjson fuzz checker", lua_tostring(L, -1));
        checker = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~FuzzState() { lua_close(L); }
    FuzzState(const FuzzState&) = delete;
    FuzzState& operator=(const FuzzState&) = delete;
};

FuzzState& State() {
    static FuzzState state;
    return state;
}

int Traceback(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

}  // namespace

int RapidJsonDecodeFuzzOne(const uint8_t* data, size_t size) {
    FuzzState& s = State();
    lua_State* L = s.L;
    lua_pushcfunction(L, &Traceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.checker);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 1) != LUA_OK) {
        std::fprintf(stderr, "rapidjson fuzz: %s\ninput (%zu bytes): %.*s\n", lua_tostring(L, -1), size,
                     static_cast<int>(size < 4096 ? size : 4096), reinterpret_cast<const char*>(data));
        std::abort();
    }
    lua_settop(L, 0);
    // Decoded values are garbage now: collect them so that memory stays flat over a run.
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

}  // namespace Framework::Lua::Testing
