// The scripts' "rapidjson" module, exercised from Lua.
#include <gtest/gtest.h>

#include <string>

#include "base/testing/FuzzInputs.h"
#include "scripting/LuaBridge.h"
#include "scripting/testing/RapidJsonFuzz.h"

namespace {
using namespace Framework::Lua;

// Checks JSON decoding and encoding as a script sees them, by running short Lua chunks and
// comparing what they return. The fixture's constructor loads the module into the Lua global
// `json`, and Eval runs a chunk in the same environment and hands back its first result.
// Table-driven tests pass their input through a global such as `text`. GoogleTest builds a new
// fixture for each TEST_F, so globals set by one test are gone in the next. The kept fuzz inputs
// go straight to the fuzz function and use no fixture.
class RapidJson : public ::testing::Test {
protected:
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    // If the require fails, the test body still runs and its use of `json` fails too.
    RapidJson() { EXPECT_TRUE(env.DoString("json = require 'rapidjson'").ok()); }

    // Runs Lua that returns a value; fails the test on a Lua error.
    LuaValue Eval(const std::string& code) {
        auto r = env.DoString(code);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        // Only the first result comes back, so a test that wants decode's message has to write
        // `local v, e = ... return e`. An error or an empty result list gives a default LuaValue
        // instead of indexing an empty list.
        return r.ok() && !r.value().empty() ? r.value()[0] : LuaValue();
    }

    LuaEnv env;
};

TEST_F(RapidJson, RoundTripsKeepTypesAndShapes) {
    struct Case {
        const char* json;
    } cases[] = {
        {R"({"a":[1,2,{"b":null}],"c":{"d":"x"}})"},
        {R"([])"},
        {R"({})"},
        {R"({"empty_list":[],"empty_map":{}})"},
        {R"([1,null,3])"},
        {R"([3,3.0,-0.5,1e+300])"},
        {R"(9223372036854775807)"},
        {R"(-9223372036854775808)"},
        {R"("caf\u00e9 \ud83d\ude00 \"q\" \\ \n")"},
        {R"("\\udc00 is text, \ud800\udc00 a pair")"},
        {R"(true)"},
    };
    for (const Case& c : cases) {
        env.SetGlobal("text", std::string(c.json)).ok();
        // decode -> encode -> decode gives the same encoding again.
        LuaValue once = Eval("return json.encode(json.decode(text), {sort_keys = true})");
        // A failed Eval yields a default value, which must not go on as the input of the second
        // pass.
        ASSERT_TRUE(once.IsString()) << c.json;
        env.SetGlobal("once", once).ok();
        EXPECT_EQ(Eval("return json.encode(json.decode(once), {sort_keys = true})"), once) << c.json;
    }
    // The loop above compares encodings only with each other, so it would miss a stable loss: if
    // [] decoded to a plain empty table, it would encode as {} in both passes. These two checks
    // compare with the exact text.
    EXPECT_EQ(Eval(R"(return json.encode(json.decode('{"empty_list":[],"empty_map":{}}'), {sort_keys = true}))"),
              R"({"empty_list":[],"empty_map":{}})");
    EXPECT_EQ(Eval(R"(return json.encode(json.decode('[1,null,3]')))"), "[1,null,3]");
}

TEST_F(RapidJson, NumbersKeepIntegerAndFloatApart) {
    EXPECT_EQ(Eval("return math.type(json.decode('3'))"), "integer");
    EXPECT_EQ(Eval("return math.type(json.decode('3.0'))"), "float");
    EXPECT_EQ(Eval("return json.encode(3)"), "3");
    EXPECT_EQ(Eval("return json.encode(3.0)"), "3.0");
    // Lua compares an integer with a float by exact value, so a result rounded to the float 2^63
    // would not equal math.maxinteger.
    EXPECT_EQ(Eval("return json.decode('9223372036854775807') == math.maxinteger"), true);
    EXPECT_EQ(Eval("return json.encode(math.mininteger)"), "-9223372036854775808");
    // Beyond 64 bits: a float of the right magnitude, not a wrapped integer.
    EXPECT_EQ(Eval("local v = json.decode('18446744073709551615') return math.type(v) == 'float' and v > 1.8e19"), true);
    EXPECT_EQ(Eval("local v = json.decode('123456789012345678901234567890') return math.type(v) == 'float' and v > 1e29"), true);
    // Floats survive exactly.
    EXPECT_EQ(Eval("local x = 0.1 + 0.2 return json.decode(json.encode(x)) == x"), true);
    // Encoding to too few digits would fail here and on the line above: 0.1 + 0.2 is
    // 0.30000000000000004, and a text of 0.3 names a different double.
    EXPECT_EQ(Eval("return json.decode(json.encode(1/3)) == 1/3"), true);
}

TEST_F(RapidJson, NumbersDecodeToTheValueTheirTextNames) {
    struct Case {
        const char* json;
        // Seventeen significant digits tell any two doubles apart. "-0" gives plain 0 because Lua
        // integers have no negative zero, while -9223372036854775809 is one below the smallest
        // integer and so becomes a float, rounded to -2^63.
        const char* value;  // string.format('%s %.17g', math.type(v), v)
    } cases[] = {
        // A zero significand with a large exponent is zero, of the sign written.
        {"0e308", "float 0"},
        {"-0e308", "float -0"},
        {"0.000e300", "float 0"},
        {"0e-400", "float 0"},
        {"1e-400", "float 0"},
        {"2.2250738585072011e-308", "float 2.2250738585072009e-308"},
        {"1.7976931348623157e308", "float 1.7976931348623157e+308"},
        {"0.1", "float 0.10000000000000001"},
        {"123456789012345678901234567890", "float 1.2345678901234568e+29"},
        {"-9223372036854775809", "float -9.2233720368547758e+18"},
        {"-0", "integer 0"},
        {"42", "integer 42"},
        {"1E2", "float 100"},
    };
    for (const Case& c : cases) {
        env.SetGlobal("text", std::string(c.json)).ok();
        // Compared as text because == in Lua treats 0.0 and -0.0 as equal, and also 42 and 42.0.
        EXPECT_EQ(Eval("local v = json.decode(text) return string.format('%s %.17g', math.type(v), v)"), c.value)
            << c.json;
    }
    // Past the double range stays an error, as before.
    EXPECT_NE(Eval("local v, e = json.decode('1e309') return e").AsString().find("too big"), std::string::npos);
    // The same limit reached without an exponent: 1 followed by 400 zeros is 1e400, above the
    // largest double of about 1.8e308.
    EXPECT_NE(Eval("local v, e = json.decode('[1' .. string.rep('0', 400) .. ']') return e").AsString().find("too big"),
              std::string::npos);
}

// Inputs that once broke the fuzz target's rules (tests/fuzz/rapidjson).
TEST(RapidJsonFuzz, KeptInputsHold) {
    const auto inputs = base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/rapidjson");
    // With no inputs the loop below would pass without checking anything.
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) EXPECT_EQ(Testing::RapidJsonDecodeFuzzOne(input.data(), input.size()), 0) << input.name;
}

TEST_F(RapidJson, NullMarkersAndEmptyTables) {
    // Storing nil in a Lua table removes the key, so null needs a marker value of its own for `a`
    // to survive decoding.
    EXPECT_EQ(Eval(R"(local t = json.decode('{"a":null}') return t.a == json.null)"), true);
    EXPECT_EQ(Eval("return json.encode({a = json.null})"), R"({"a":null})");
    // An empty Lua table does not say whether it is a list or a map. It encodes as {} unless the
    // option is set or the table was made by json.array().
    EXPECT_EQ(Eval("return json.encode({})"), "{}");
    EXPECT_EQ(Eval("return json.encode({}, {empty_table_as_array = true})"), "[]");
    EXPECT_EQ(Eval("return json.encode(json.array())"), "[]");
    EXPECT_EQ(Eval("return json.encode(json.object())"), "{}");
    EXPECT_EQ(Eval("return json.encode(json.array({1, 2}))"), "[1,2]");
    EXPECT_EQ(Eval("local t = json.object() t.k = 1 return json.encode(t)"), R"({"k":1})");
    // Keys 1..n make an array; anything else an object with text keys.
    EXPECT_EQ(Eval("return json.encode({10, 20, 30})"), "[10,20,30]");
    // Key 2 is absent, so the keys are not 1..n and the table becomes an object with the keys "1"
    // and "3".
    EXPECT_EQ(Eval("return json.encode({[1] = 'a', [3] = 'c'}, {sort_keys = true})"), R"({"1":"a","3":"c"})");
    EXPECT_EQ(Eval("return json.encode({1, 2, x = 3}, {sort_keys = true})"), R"({"1":1,"2":2,"x":3})");
    EXPECT_EQ(Eval("return json.encode({b = 1, a = {c = true}}, {sort_keys = true})"), R"({"a":{"c":true},"b":1})");
    EXPECT_NE(Eval("return json.encode({a = {1}}, {pretty = true})").AsString().find("\n"), std::string::npos);
}

TEST_F(RapidJson, MalformedInputGivesNilAndAMessage) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"a\":", "rapidjson.decode:"},
        {"[1,2", "rapidjson.decode:"},
        {"{'a':1}", "rapidjson.decode:"},
        {"[1] extra", "rapidjson.decode:"},
        {"", "rapidjson.decode:"},
        {"\"\\ud800\"", "surrogate"},
        {"\"\\uDFAA\"", "surrogate"},  // a low surrogate on its own
        {"[\"ok\", \"a\\udc00\"]", "surrogate"},
        {"\"\\ud83d\\ude00\\ude00\"", "surrogate"},  // a pair, then a second low one
        {"\"\\ud83d x \\ude00\"", "surrogate"},  // not right after the high one
        {"\"\xff\xfe\"", "encoding"},
        // A text that ends inside a character: refused, without reading past the text.
        {"[\"abc\xef", "encoding"},
        {"\"\xf0\x9f", "encoding"},
        {"NaN", "rapidjson.decode:"},
    };
    for (const Case& c : cases) {
        env.SetGlobal("text", std::string(c.text)).ok();
        // Run directly instead of through Eval, because both results are needed. The chunk itself
        // must succeed: decode reports bad text by returning nil and a message, not by raising a
        // Lua error.
        auto r = env.DoString("return json.decode(text)");
        ASSERT_TRUE(r.ok()) << c.text;
        ASSERT_EQ(r.value().size(), 2u) << c.text;
        EXPECT_TRUE(r.value()[0].IsNil()) << c.text;
        EXPECT_NE(r.value()[1].AsString().find(c.message), std::string::npos) << c.text << " -> " << r.value()[1].AsString();
    }
    // An argument of the wrong type is reported in the same way; a raised error would fail inside
    // Eval.
    EXPECT_NE(Eval("local v, e = json.decode(12) return e").AsString().find("expected a string"), std::string::npos);
    // A raw NUL ends nothing: the text after it is not silently ignored.
    EXPECT_NE(Eval("local v, e = json.decode('[1]\\0[2]') return e").AsString().find("NUL"), std::string::npos);
    // Very deep nesting is refused, not a stack overflow.
    EXPECT_NE(Eval("local v, e = json.decode(string.rep('[', 5000) .. string.rep(']', 5000)) return e").AsString().find("too deep"),
              std::string::npos);
}

TEST_F(RapidJson, EncodeRefusesWhatJsonCannotHold) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"local t = {} t.self = t return json.encode(t)", "cycle detected"},
        {"local a = {} local b = {a} a[1] = b return json.encode(a)", "cycle detected"},
        {"return json.encode({f = print})", "cannot encode a function"},
        {"return json.encode({0/0})", "NaN or infinity"},
        {"return json.encode(math.huge)", "NaN or infinity"},
        {"return json.encode('\\xff')", "not valid UTF-8"},
        {"return json.encode({['\\xc0\\x80'] = 1})", "not valid UTF-8"},
        {"return json.encode({[true] = 1})", "table key of type boolean"},
    };
    for (const Case& c : cases) {
        // Each row has its own return statement, so it is wrapped in a function and its results
        // are bound to v and e. That always returns exactly two values, with nil for a missing
        // one, so indexing [1] below is valid even if encode succeeds.
        auto r = env.DoString(std::string("local v, e = (function() ") + c.code + " end)() return v, e");
        ASSERT_TRUE(r.ok()) << c.code;
        EXPECT_TRUE(r.value()[0].IsNil()) << c.code;
        EXPECT_NE(r.value()[1].AsString().find(c.message), std::string::npos) << c.code << " -> " << r.value()[1].AsString();
    }
    // A table reached twice without a cycle is fine.
    EXPECT_EQ(Eval("local s = {1} return json.encode({s, s})"), "[[1],[1]]");
    EXPECT_EQ(Eval("return json.encode('caf\\u{e9}')"), "\"café\"");
}

}  // namespace
