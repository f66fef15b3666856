// The sproto decoder: binary schemas, messages, packed streams.
#include <cstdio>
#include <string_view>

#include "FuzzSeeds.h"
#include "scripting/LuaInclude.h"
#include "scripting/sproto/Compiler.h"
#include "scripting/sproto/SprotoLua.h"
#include "scripting/testing/SprotoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Framework::Lua::Testing::SprotoDecodeFuzzOne(data, size);
}

// The target's schema in its binary form, and messages of it, plain and packed.
storey::fuzz::SeedSet storey::fuzz::Seeds() {
    namespace L = Framework::Lua;
    SeedSet seeds;
    auto bin = L::Sproto::CompileSchema(L::Testing::SprotoFuzzSchemaText(), "fuzz schema");
    if (!bin) return seeds;
    seeds.texts.emplace_back(bin->data(), bin->size());
    constexpr std::string_view kMessages = R"lua(
        local core, bin = ...
        local sp = assert(core.newproto(bin))
        local st = core.querytype(sp, 'All')
        local item = {id = 7, name = 'seven', score = 0.5}
        local all = {
            i = -3, b = true, s = 'text', bin = '\0\1\2', d = 2.5, fp = 12.34, item = item,
            nested = {i = 40000, ai = {1, 2}, nested = {s = 'deep'}},
            ai = {1, 1 << 40, -9}, ab = {true, false, true}, as = {'a', '', 'ccc'}, ad = {0.5, -1}, afp = {1.5, 0.001},
            aitem = {item, {id = 8}}, byid = {[7] = item}, byname = {seven = item}, byscore = {[0.5] = item},
            pairs = {k = item}, far = 123456789012,
        }
        local plain = core.encode(st, all)
        return plain, core.pack(plain), core.encode(st, {i = 1}), core.encode(st, {aitem = {item, item, item}})
    )lua";
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    if (luaL_loadbufferx(state, kMessages.data(), kMessages.size(), "=sproto seeds", "t") == LUA_OK) {
        luaL_requiref(state, "sproto.core", &L::luaopen_sproto_core, 0);
        lua_pushlstring(state, bin->data(), bin->size());
        if (lua_pcall(state, 2, 4, 0) == LUA_OK) {
            for (int i = 1; i <= 4; ++i) {
                size_t n = 0;
                const char* s = lua_tolstring(state, i, &n);
                if (s) seeds.texts.emplace_back(s, n);
            }
        } else {
            std::fprintf(stderr, "sproto seeds: %s\n", lua_tostring(state, -1));
        }
    }
    lua_close(state);
    return seeds;
}
