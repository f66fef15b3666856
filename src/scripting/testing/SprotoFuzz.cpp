/*
 * Compiles one schema text at run time and uses its binary form both for the Lua checker and for
 * the seed messages. The entry point gives the raw bytes to the schema loader, then to the
 * checker, which decodes them as a message and, when they unpack, decodes the unpacked bytes too.
 * What decodes is encoded and decoded again, and the two tables are compared. Only the checker's
 * state lives across inputs.
 */
#include "scripting/testing/SprotoFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "scripting/LuaInclude.h"
#include "scripting/sproto/Compiler.h"
#include "scripting/sproto/Schema.h"
#include "scripting/sproto/SprotoLua.h"
#include "scripting/testing/FuzzChecker.h"

namespace Framework::Lua::Testing {

namespace {

// Mixes scalars, a struct that contains itself, plain arrays, arrays keyed by a field, and a
// key/value map. The jump from tag 17 to 40 brings in skip entries: between pairs and far lie 22
// unused tags, which one entry of 43 covers, as (43 + 1) / 2 = 22.
constexpr const char* kSchema = R"(
.Item { id 0 : integer  name 1 : string  score 2 : double }
.Pair { key 0 : string  value 1 : Item }
.All {
    i 0 : integer  b 1 : boolean  s 2 : string  bin 3 : binary  d 4 : double  fp 5 : integer(2)
    item 6 : Item  nested 7 : All
    ai 8 : *integer  ab 9 : *boolean  as 10 : *string  ad 11 : *double  afp 12 : *integer(3)
    aitem 13 : *Item  byid 14 : *Item(id)  byname 15 : *Item(name)  byscore 16 : *Item(score)
    pairs 17 : *Pair()
    far 40 : integer
}
)";

// Called with the schema binary; returns the checker, called with each input.
constexpr const char* kChecker = R"lua(
local core, bin = ...
local sp = assert(core.newproto(bin))
local st = assert(core.querytype(sp, "All"))

local function same(a, b, depth)
    if a == b then return true end
    if type(a) == "number" and type(b) == "number" then
        if a ~= a and b ~= b then return true end  -- NaN
        -- integer(N) values pass through a float: allow its rounding.
        local scale = math.max(math.abs(a), math.abs(b))
        return math.type(a) == "float" and math.type(b) == "float" and math.abs(a - b) <= scale * 1e-12
    end
    if type(a) ~= "table" or type(b) ~= "table" or depth > 200 then return false end
    for k, v in pairs(a) do
        if not same(v, b[k], depth + 1) then return false end
    end
    for k in pairs(b) do
        if a[k] == nil then return false end
    end
    return true
end

-- Encoding what was decoded may fail only where the two directions differ on
-- purpose: integer(N) values beyond int64 once scaled, and empty structs at
-- the depth limit (decode checks fields present, encode fields declared).
local function recheck(t)
    local ok, again = pcall(core.encode, st, t)
    if not ok then
        assert(again:find("out of range", 1, true) or again:find("too deep", 1, true), again)
        return
    end
    local t2, err = core.decode(st, again)
    assert(t2, err)
    assert(same(t, t2, 0), "decode(encode(decode(x))) differs from decode(x)")
end

local function check(bytes)
    local t, used = core.decode(st, bytes)
    if t == nil then
        assert(type(used) == "string" and used:find("^decode error: "), tostring(used))
        return
    end
    assert(type(t) == "table" and math.type(used) == "integer" and used >= 0 and used <= #bytes)
    recheck(t)
end

return function(input)
    check(input)
    local plain, err = core.unpack(input)
    if plain == nil then
        assert(err == "Invalid unpack stream", err)
        return
    end
    assert(#plain % 8 == 0)
    check(plain)
end
)lua";

// Called with sproto.core and the schema in its binary form.
FuzzChecker& Checker() {
    // The schema must compile before the checker can exist, so both steps sit in one initializer
    // that runs on the first call. FuzzChecker cannot be copied; the returned temporary
    // initializes the static directly. The binary may go away afterwards, since the constructor
    // pushes it as a Lua string, which is a copy.
    static FuzzChecker checker = [] {
        auto bin = Sproto::CompileSchema(kSchema, "fuzz schema");
        if (!bin) {
            std::fprintf(stderr, "fuzz schema: %s\n", bin.error().c_str());
            std::abort();
        }
        return FuzzChecker("fuzz checker", kChecker, "sproto.core", &luaopen_sproto_core, *bin);
    }();
    return checker;
}

}  // namespace

const char* SprotoFuzzSchemaText() { return kSchema; }

// Runs in a state of its own, which is closed before returning, so the seeds do not touch the
// checker's state.
std::vector<std::string> SprotoFuzzSeedMessages() {
    // The values are picked to reach different encodings. The nested i = 40000 is above kMaxInline
    // (32766) and needs a block, while i = 1 fits the inline entry (1 + 1) * 2 = 4.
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
    std::vector<std::string> messages;
    auto bin = Sproto::CompileSchema(kSchema, "fuzz schema");
    if (!bin) {
        std::fprintf(stderr, "sproto fuzz seeds: %s\n", bin.error().c_str());
        return messages;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadbufferx(L, kMessages.data(), kMessages.size(), "=sproto seeds", "t") == LUA_OK) {
        luaL_requiref(L, "sproto.core", &luaopen_sproto_core, 0);
        lua_pushlstring(L, bin->data(), bin->size());
        // On success the chunk and its arguments are gone and the four results sit at indexes 1 to
        // 4; on failure only the error message remains.
        if (lua_pcall(L, 2, 4, 0) == LUA_OK) {
            for (int i = 1; i <= 4; ++i) {
                size_t n = 0;
                // The length is needed because encoded messages contain zero bytes.
                const char* m = lua_tolstring(L, i, &n);
                if (m) messages.emplace_back(m, n);
            }
        }
    }
    // With no messages, the top of the stack holds the load or run error. It must be printed
    // before lua_close frees it.
    if (messages.empty()) std::fprintf(stderr, "sproto fuzz seeds: %s\n", lua_tostring(L, -1));
    lua_close(L);
    return messages;
}

int SprotoDecodeFuzzOne(const uint8_t* data, size_t size) {
    // The schema loader reads the same bytes; any outcome but a crash is fine.
    (void)Sproto::Schema::Load(std::string_view(reinterpret_cast<const char*>(data), size));

    if (auto error = Checker().Check(data, size)) {
        // The input is printed in full as hex, since it is binary and must be reproducible from
        // the log.
        std::fprintf(stderr, "sproto decode fuzz: %s\ninput (%zu bytes):", error->c_str(), size);
        for (size_t i = 0; i < size; ++i) std::fprintf(stderr, " %02x", data[i]);
        std::fprintf(stderr, "\n");
        std::abort();
    }
    return 0;
}

}  // namespace Framework::Lua::Testing
