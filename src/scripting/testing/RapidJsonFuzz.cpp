/*
 * Hands each input to a Lua checker that decodes it, encodes the result, decodes that text and
 * encodes once more. Both encodings sort their keys, because the order in which pairs walks a
 * table could otherwise make equal values give different texts. A broken rule reaches the entry
 * point as an error string, which it prints with the input before aborting.
 */
#include "scripting/testing/RapidJsonFuzz.h"

#include <cstdio>
#include <cstdlib>

#include "scripting/RapidJson.h"
#include "scripting/testing/FuzzChecker.h"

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

// The state is built on the first call and reused by later ones, so setup is paid once per
// process. The chunk gets the module alone, with no extra argument.
FuzzChecker& Checker() {
    static FuzzChecker checker("rapidjson fuzz checker", kChecker, "rapidjson", &luaopen_rapidjson);
    return checker;
}

}  // namespace

int RapidJsonDecodeFuzzOne(const uint8_t* data, size_t size) {
    if (auto error = Checker().Check(data, size)) {
        // The cap limits the output and keeps the precision within int. Since %.*s also stops at a
        // zero byte, the text shown can be shorter than the size printed before it.
        std::fprintf(stderr, "rapidjson fuzz: %s\ninput (%zu bytes): %.*s\n", error->c_str(), size,
                     static_cast<int>(size < 4096 ? size : 4096), reinterpret_cast<const char*>(data));
        std::abort();
    }
    return 0;
}

}  // namespace Framework::Lua::Testing
