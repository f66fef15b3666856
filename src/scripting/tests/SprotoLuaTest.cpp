// "sproto.core" through a Lua environment: the byte examples of the format,
// malformed and truncated messages, a mutation loop over the decoder, buffers
// passed as userdata, and the examples in docs/lua-api.md.
#include <gtest/gtest.h>

#include "base/testing/FuzzInputs.h"
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "scripting/LuaBridge.h"
#include "scripting/sproto/Wire.h"
#include "scripting/testing/DocExamples.h"
#include "scripting/testing/SprotoFuzz.h"
#include "scripting/tests/SprotoHex.h"

namespace {
using namespace Framework::Lua;
using sproto_test::FromHex;
using sproto_test::Hex;
using sproto_test::Norm;

// Run by SetUp() before each fixture test; the globals it leaves behind (core, hex, sp, T) are
// what the Lua snippets below rely on. The tag numbers here fix the entry tables in the hex
// strings further down, so renumbering a field invalidates those bytes. T holds just the four
// types used as message roots; Item and Num are reached through fields. The outer parentheses in
// hex() and unhex() drop gsub's second result, the match count.
constexpr const char* kPrelude = R"(
core = require "sproto.core"
parser = require "sprotoparser"
function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
function unhex(h) return (h:gsub("%X", ""):gsub("%x%x", function(x) return string.char(tonumber(x, 16)) end)) end
sp = assert(core.newproto(parser.parse [[
    .Person { name 0 : string  age 1 : integer  marital 2 : boolean  children 3 : *Person }
    .Data { numbers 0 : *integer  bools 1 : *boolean  number 2 : integer  bignumber 3 : integer
            double 4 : double  doubles 5 : *double  fpn 6 : integer(2) }
    .Item { id 0 : integer  name 1 : string }
    .Bag { byid 0 : *Item(id)  byname 1 : *Item(name) }
    .Num { k 0 : double  v 1 : integer }
    .Maps { names 0 : *Item()  nums 1 : *Num()  bykey 2 : *Num(k) }
]]))
T = {}
for _, name in ipairs { "Person", "Data", "Bag", "Maps" } do T[name] = core.querytype(sp, name) end
)";

// gtest builds a new fixture object for each test, so globals set by one Run() are visible to
// later calls in the same test but not to other tests.
class SprotoLua : public ::testing::Test {
protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs against a
    // half-loaded prelude.
    void SetUp() override { ASSERT_TRUE(Run(kPrelude).ok()); }

    base::Result<std::vector<LuaValue>> Run(const std::string& code) { return env.DoString(code); }

    // The first result of `code`, as a string ("" when it failed; the failure is reported).
    std::string Text(const std::string& code) {
        auto r = Run(code);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(r.ok()) << code << "\n" << (r.ok() ? "" : r.error());
        // A chunk that succeeds but returns nothing also gives "", without a reported failure;
        // callers notice because they compare with non-empty text. Other results go through
        // ToString(), which is why tests compare with "true" or "1".
        if (!r.ok() || r.value().empty()) return "";
        return r.value()[0].IsString() ? r.value()[0].AsString() : r.value()[0].ToString();
    }

    // Takes a std::string because messages contain zero bytes, which would cut a C string short.
    // The ASSERT only leaves this helper; the calling test carries on after a failure.
    void SetBytes(const char* name, const std::string& bytes) { ASSERT_TRUE(env.SetGlobal(name, bytes).ok()); }

    LuaEnv env;
};

TEST_F(SprotoLua, EncodesTheFormatExamplesAndDecodesThemBack) {
    // Layout behind the hex column, all little-endian: a 2-byte entry count, 2-byte entries, then
    // the data blocks, each with a 4-byte length. An even entry v other than 0 is the inline value
    // v/2-1, 0 means the value is in the next block, and an odd v skips (v+1)/2 tags. So age=13 is
    // (13+1)*2 = 28, "1c00", and the "0300" entry before number (tag 2) skips tags 0 and 1.
    struct Case {
        const char* type;
        // Lua source pasted into the encode call, so expressions such as (1<<32)+1 work.
        const char* value;
        // The numeric cases sit on size boundaries. 32766 gives (32766+1)*2 = 65534, the last
        // value that fits a 2-byte entry; 32767 moves to a 4-byte block and 2147483648 to an
        // 8-byte one. Number arrays start with an element width: five 4-byte items need 1+5*4 = 21
        // bytes, "15000000". integer(2) stores hundredths, so 1.82 becomes 182 and then "6e01".
        const char* hex;
        const char* check;  // over the decoded table t
    } cases[] = {
        {"Person", "{name='Alice', age=13, marital=false}", "0300 0000 1c00 0200 05000000 416c696365",
         "t.name == 'Alice' and t.age == 13 and t.marital == false and t.children == nil"},
        {"Person", "{name='Bob', age=40, children={{name='Alice', age=13}, {name='Carol', age=5}}}",
         "0400 0000 5200 0100 0000 03000000 426f62 26000000 0f000000 0200 0000 1c00 05000000 416c696365"
         " 0f000000 0200 0000 0c00 05000000 4361726f6c",
         "#t.children == 2 and t.children[2].name == 'Carol' and t.children[2].age == 5 and t.marital == nil"},
        {"Data", "{number=100000, bignumber=-10000000000}", "0300 0300 0000 0000 04000000 a0860100 08000000 001cf4abfdffffff",
         "t.number == 100000 and t.bignumber == -10000000000"},
        {"Data", "{numbers={(1<<32)+1, (1<<32)+2, (1<<32)+3}}",
         "0100 0000 19000000 08 0100000001000000 0200000001000000 0300000001000000", "t.numbers[3] == (1<<32)+3"},
        {"Data", "{numbers={1, 2, 3, 4, 5}}", "0100 0000 15000000 04 01000000 02000000 03000000 04000000 05000000",
         "#t.numbers == 5 and math.type(t.numbers[5]) == 'integer'"},
        {"Data", "{numbers={-1, 2}}", "0100 0000 09000000 04 ffffffff 02000000", "t.numbers[1] == -1"},
        {"Data", "{bools={false, true, false}}", "0200 0100 0000 03000000 000100",
         "#t.bools == 3 and t.bools[1] == false and t.bools[2] == true"},
        {"Data", "{fpn=1.82}", "0200 0b00 6e01", "t.fpn == 1.82 and math.type(t.fpn) == 'float'"},
        {"Data", "{fpn=-1.25}", "0200 0b00 0000 04000000 83ffffff", "t.fpn == -1.25"},
        {"Data", "{numbers={}}", "0100 0000 00000000", "next(t.numbers) == nil"},
        {"Data", "{number=-1}", "0200 0300 0000 04000000 ffffffff", "t.number == -1"},
        {"Data", "{number=32766}", "0200 0300 feff", "t.number == 32766"},
        {"Data", "{number=32767}", "0200 0300 0000 04000000 ff7f0000", "t.number == 32767"},
        {"Data", "{number=2147483648}", "0200 0300 0000 08000000 0000008000000000", "t.number == 2147483648"},
        {"Data", "{number=math.mininteger}", "0200 0300 0000 08000000 0000000000000080", "t.number == math.mininteger"},
        {"Data", "{double=0.01171875}", "0200 0700 0000 08000000 000000000000883f", "t.double == 0.01171875"},
        {"Data", "{doubles={0.5, -2}}", "0200 0900 0000 11000000 08 000000000000e03f 00000000000000c0",
         "t.doubles[1] == 0.5 and t.doubles[2] == -2.0 and math.type(t.doubles[2]) == 'float'"},
        {"Data", "{}", "0000", "next(t) == nil"},
    };
    for (const Case& c : cases) {
        std::string code = std::string("return hex(core.encode(T.") + c.type + ", " + c.value + "))";
        // Norm() strips the grouping spaces, leaving the same plain form that the Lua hex()
        // returns.
        EXPECT_EQ(Text(code), Norm(c.hex)) << c.value;
        // Decoding starts from the handwritten bytes rather than the encoder's output, so matching
        // mistakes in encoder and decoder cannot cancel out.
        SetBytes("bytes", FromHex(c.hex));
        // The second result of decode is the number of bytes consumed. A wrong count raises inside
        // the chunk, and Text() reports that as a failure.
        std::string decode = std::string("local t, used = core.decode(T.") + c.type +
                             ", bytes) assert(used == #bytes, 'used ' .. tostring(used)) return " + c.check;
        EXPECT_EQ(Text(decode), "true") << c.value;
    }
}

TEST_F(SprotoLua, SkipsUnknownTagsAndAllowsTrailingBytes) {
    // name (tag 0), a block at tag 5 and an inline value at tag 9, neither in Person.
    const std::string message = FromHex("0500 0000 0700 0000 0500 0400 03000000 426f62 02000000 abcd");
    // The entries read: name in a block, 0x0007 skips tags 1 to 4, tag 5 in a block, 0x0005 skips
    // tags 6 to 8, tag 9 inline. The message is 25 bytes long, and `used` must stay 25 although
    // two more bytes follow.
    SetBytes("bytes", message + FromHex("ffff"));
    EXPECT_EQ(Text("local t, used = core.decode(T.Person, bytes) return t.name .. ' ' .. used .. ' ' .. tostring(next(t, 'name'))"),
              "Bob " + std::to_string(message.size()) + " nil");
}

TEST_F(SprotoLua, MalformedMessagesGiveNilAndAMessage) {
    struct Case {
        const char* type;
        // "0500" in a Person skips (5+1)/2 = 3 tags and so reaches children. In the case ending
        // "0000ff" the item claims 3 bytes, its empty struct takes 2, and one is left over.
        const char* hex;
        // Given without the "decode error: " prefix, which the comparison adds. Framing faults
        // name the type alone, while a value that conflicts with its declaration names Type.field.
        const char* error;
    } cases[] = {
        {"Person", "", "Person: no room for the header"},
        {"Person", "0100", "Person: the entry table runs past the end"},
        {"Person", "0100 0000", "Person: a block length runs past the end"},
        {"Person", "0100 0000 05000000 4142", "Person: a block runs past the end"},
        {"Person", "0100 0000 ffffffff 41", "Person: a block runs past the end"},
        {"Person", "0100 0400", "Person.name: an inline value for a field that needs the data part"},
        {"Person", "0200 0100 0000 03000000 010203", "Person.age: an integer of 3 bytes (4 or 8 expected)"},
        {"Person", "0200 0300 0000 01000000 01", "Person.marital: a boolean in the data part"},
        {"Person", "0200 0500 0400", "Person.children: an inline value for an array"},
        {"Person", "0200 0500 0000 04000000 00000000", "Person.children: an empty struct item"},
        {"Person", "0200 0500 0000 04000000 05000000", "Person.children: an array item runs past the end of its block"},
        {"Person", "0200 0500 0000 07000000 03000000 0000ff", "Person: 1 bytes after the struct inside its block"},
        {"Person", "0200 0500 0000 06000000 02000000 0100", "Person: the entry table runs past the end"},
        {"Data", "0100 0000 04000000 03 010203", "Data.numbers: array elements of 3 bytes"},
        {"Data", "0100 0000 06000000 04 0100000002", "Data.numbers: 5 bytes is not a whole number of 4-byte elements"},
        {"Data", "0200 0700 0000 04000000 00000000", "Data.double: a double of 4 bytes (8 expected)"},
        {"Data", "0200 0700 0400", "Data.double: an inline value for a field that needs the data part"},
        {"Data", "0200 0900 0000 05000000 04 00000000", "Data.doubles: array elements of 4 bytes"},
        // Item {id 0, name 1}: an element without its key.
        {"Bag", "0100 0000 0f000000 0b000000 0200 0100 0000 01000000 78", "Can't find main index (tag=0) in [Item]"},
        {"Maps", "0100 0000 08000000 04000000 0100 0400", "Can't find value field in [Item]"},
        {"Maps", "0100 0000 0f000000 0b000000 0200 0100 0000 01000000 78", "Can't find key field in [Item]"},
        // Num {k 0 : double, v 1}: a NaN cannot be a table key.
        {"Maps", "0200 0100 0000 16000000 12000000 0200 0000 0400 08000000 000000000000f87f",
         "Can't find key field in [Num]"},
        {"Maps", "0200 0300 0000 16000000 12000000 0200 0000 0400 08000000 000000000000f87f",
         "Can't find main index (tag=0) in [Num]"},
    };
    for (const Case& c : cases) {
        SetBytes("bytes", FromHex(c.hex));
        // Bad bytes must come back as nil plus a message, not as a Lua error. The pcall lets the
        // chunk tell the two apart: ok is checked first, since after a raise t would hold the
        // error text.
        std::string code = std::string("local ok, t, err = pcall(core.decode, T.") + c.type +
                           ", bytes) assert(ok, 'raised: ' .. tostring(t)) assert(t == nil, 'decoded') return err";
        EXPECT_EQ(Text(code), std::string("decode error: ") + c.error) << c.hex;
    }
}

// Person{children={Person{children={... Person{age=1}}}}} nested `levels` deep.
std::string NestedPeople(int levels) {
    using namespace Framework::Lua::Sproto;
    // The innermost Person: one entry skips tag 0, the next is age = 4/2-1 = 1.
    std::string msg = FromHex("0200 0100 0400");
    // Built from the inside out, because each length prefix needs the finished size of what it
    // encloses. A level adds 14 bytes: 6 of header and entries, 4 for the block length and 4 for
    // the item length. One level around the 6-byte core gives an item of 10 bytes and a message of
    // 20.
    for (int i = 0; i < levels; ++i) {
        std::string item(4, '\0');
        WriteU32(reinterpret_cast<uint8_t*>(item.data()), static_cast<uint32_t>(msg.size()));
        item += msg;
        std::string block(4, '\0');
        WriteU32(reinterpret_cast<uint8_t*>(block.data()), static_cast<uint32_t>(item.size()));
        // The entries skip tags 0 to 2 and put children (tag 3) in the data part. The block length
        // covers the item together with the item's own length prefix.
        msg = FromHex("0200 0500 0000") + block + item;
    }
    return msg;
}

TEST_F(SprotoLua, NestingIsLimitedBothWays) {
    SetBytes("deep63", NestedPeople(63));
    SetBytes("deep64", NestedPeople(64));
    // About 70 KB of valid nesting, far past the limit; it must stop with the same error as 64
    // levels instead of using up the stack.
    SetBytes("deep5000", NestedPeople(5000));
    EXPECT_EQ(Text(R"(
        local t = assert(core.decode(T.Person, deep63))
        for _ = 1, 63 do t = t.children[1] end
        return t.age)"),
              "1");
    // select(2, ...) drops the nil and keeps the message. Decoding returns this error, whereas
    // encoding raises it, hence the pcall in the encoder checks below.
    EXPECT_EQ(Text("return select(2, core.decode(T.Person, deep64))"), "decode error: The table is too deep");
    EXPECT_EQ(Text("return select(2, core.decode(T.Person, deep5000))"), "decode error: The table is too deep");

    // Encoding: 63 levels below the top pass, 64 do not; a table that contains itself ends there too.
    EXPECT_EQ(Text(R"(
        local function chain(n) local t = {age = 1} for _ = 1, n do t = {children = {t}} end return t end
        assert(core.encode(T.Person, chain(63)))
        local ok, err = pcall(core.encode, T.Person, chain(64))
        assert(not ok)
        local loop = {} loop.children = {loop}
        local ok2, err2 = pcall(core.encode, T.Person, loop)
        return not ok2 and err2:match("The table is too deep") and err:match("The table is too deep"))"),
              "The table is too deep");
}

TEST_F(SprotoLua, EveryTruncationFails) {
    // Each seed is first decoded whole, so a failing prefix can be blamed on the cut and not on
    // the seed. Prefixes run from 0 to #seed-1 bytes. The type list inside the loop is matched to
    // `seeds` by position, so a new seed needs its type at the same index in both places.
    ASSERT_EQ(Text(R"(
        seeds = {
            core.encode(T.Person, {name='Bob', age=40, marital=true, children={{name='Alice', age=13}, {name='Carol', age=5}}}),
            core.encode(T.Data, {numbers={1, -2, 1 << 40}, bools={true, false}, number=7, bignumber=-5, double=1.5,
                                 doubles={0.25}, fpn=3.14}),
            core.encode(T.Bag, {byid={[1]={id=1, name='a'}, [2]={id=2, name='b'}}, byname={x={id=3, name='x'}}}),
            core.encode(T.Maps, {names={[1]='a', [2]='b'}, nums={[0.5]=1}, bykey={[2.5]={k=2.5, v=9}}}),
        }
        for s, seed in ipairs(seeds) do
            assert(core.decode(({T.Person, T.Data, T.Bag, T.Maps})[s], seed))
            for n = 0, #seed - 1 do
                local ok, t, err = pcall(core.decode, ({T.Person, T.Data, T.Bag, T.Maps})[s], seed:sub(1, n))
                assert(ok, t)
                assert(t == nil and err:find('^decode error: '), 'seed ' .. s .. ' prefix ' .. n .. ' decoded')
            end
        end
        return 'ok')"),
              "ok");
}

TEST(SprotoFuzz, MutatedMessagesNeverCrashOrRaise) {
    // Messages of the fuzz target's own schema.
    std::vector<std::string> corpus = Testing::SprotoFuzzSeedMessages();
    // The run count checked at the end, 4 * 1500 = 6000, depends on this size.
    ASSERT_EQ(corpus.size(), 4u);

    // A fixed seed makes mt19937 produce the same sequence on each run, so a failing mutation can
    // be reproduced. Adding or reordering rng() calls changes the mutations that follow.
    std::mt19937 rng(36);
    auto u8 = [&](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    int runs = 0;
    for (const std::string& seed : corpus) {
        // Only the untouched seed has its result checked; for the prefixes and mutants below it is
        // enough that the call returns.
        ASSERT_EQ(Testing::SprotoDecodeFuzzOne(u8(seed), seed.size()), 0);
        for (size_t n = 0; n < seed.size(); ++n) Testing::SprotoDecodeFuzzOne(u8(seed), n);
        for (int round = 0; round < 1500; ++round) {
            std::string m = seed;
            // Applies one to four mutations, on top of each other. The emptiness test is needed
            // because an erase can remove the last byte, and rng() % m.size() would then divide by
            // zero.
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0 && !m.empty(); --k) {
                size_t at = rng() % m.size();
                switch (rng() % 6) {
                    case 0: m[at] = static_cast<char>(m[at] ^ (1 << (rng() % 8))); break;
                    case 1: m[at] = static_cast<char>(rng() % 2 ? 0x00 : 0xff); break;
                    case 2: m[at] = static_cast<char>(rng()); break;
                    // erase() stops at the end of the string, so a count larger than the remaining
                    // bytes is fine.
                    case 3: m.erase(at, 1 + rng() % 4); break;
                    case 4: m.insert(at, 1, static_cast<char>(rng())); break;
                    case 5: {  // a length or count that claims too much
                        static const uint32_t kBig[] = {0xffffffffu, 0x7fffffffu, 0x10000u, 0xffffu};
                        uint32_t v = kBig[rng() % 4];
                        // Overwrites in little-endian order, as the format stores its lengths, and
                        // stops at the end of the message without growing it. Two bytes before the
                        // end, only the low half of v is written.
                        for (size_t i = 0; i < 4 && at + i < m.size(); ++i) m[at + i] = static_cast<char>(v >> (8 * i));
                        break;
                    }
                }
            }
            Testing::SprotoDecodeFuzzOne(u8(m), m.size());
            ++runs;
        }
    }
    EXPECT_EQ(runs, 6000);
}

TEST_F(SprotoLua, BuffersMayBeUserdataWithinTheirSize) {
    const std::string message = FromHex("0300 0000 1c00 0200 05000000 416c696365");
    lua_State* L = env.state();
    // Exactly 17 bytes, the length of the message, so that a claimed size of 18 below is one byte
    // too many.
    void* ud = lua_newuserdata(L, message.size());
    std::memcpy(ud, message.data(), message.size());
    // Pops the userdata from the stack; the global then keeps it reachable for the garbage
    // collector.
    lua_setglobal(L, "ud");
    EXPECT_EQ(Text("local t, used = core.decode(T.Person, ud, 17) return t.name .. used"), "Alice17");
    // Packing works on groups of 8 bytes, so 17 bytes are padded to 24 and unpacking returns 7
    // extra zero bytes, or 14 hex digits.
    EXPECT_EQ(Text("return hex(core.unpack(core.pack(ud, 17)))"), Hex(message) + std::string(14, '0'));
    // A table passed as the fourth argument is filled and returned, keeping the keys it already
    // had.
    EXPECT_EQ(Text("local t = core.decode(T.Person, ud, 17, {extra = 1}) return t.extra .. t.name"), "1Alice");
    // In order: one byte past the block for decode and for pack, a negative size, and a userdata
    // with no size given.
    for (const char* call : {"core.decode(T.Person, ud, 18)", "core.pack(ud, 18)", "core.unpack(ud, -1)", "core.decode(T.Person, ud)"}) {
        // The inner pcall turns the argument error into ordinary results, so the chunk itself
        // succeeds and the message can be read from the second one.
        auto r = Run(std::string("return pcall(function() return ") + call + " end)");
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r.value()[0].Truthy()) << call;
        EXPECT_NE(r.value()[1].AsString().find("bad argument"), std::string::npos) << call << ": " << r.value()[1].AsString();
    }
    // A light userdata has no size that could be checked.
    EXPECT_NE(Text("return select(2, pcall(core.decode, T.Person, require('rapidjson').null, 4))").find("light userdata"),
              std::string::npos);
}

TEST_F(SprotoLua, ArraysMayBeUserdataWithMetamethods) {
    // __pairs returns the usual triple of iterator, state and start key, so the userdata iterates
    // like the table {[4] = ...} although its own 8 bytes hold no items.
    ASSERT_TRUE(Run("pairsMeta = {__pairs = function() return next, {[4] = {id = 4, name = 'd'}}, nil end}").ok());
    lua_State* L = env.state();
    for (const char* name : {"withPairs", "plain"}) {
        lua_newuserdata(L, 8);
        if (std::string(name) == "withPairs")
            lua_getglobal(L, "pairsMeta");
        else
            lua_newtable(L);  // a metatable, but neither __index nor __pairs
        // Pops the metatable and leaves the userdata on top for lua_setglobal, so each pass ends
        // with the stack as it began.
        lua_setmetatable(L, -2);
        lua_setglobal(L, name);
    }
    // byid is declared as *Item(id), so the decoded entry is found under its id, 4.
    EXPECT_EQ(Text("return core.decode(T.Bag, core.encode(T.Bag, {byid = withPairs})).byid[4].name"), "d");
    EXPECT_NE(Text("return select(2, pcall(core.encode, T.Bag, {byid = plain}))")
                  .find("Bag.byid should be a table or an userdata with __pairs (Is a userdata)"),
              std::string::npos);
    // A plain array is read by index instead of through __pairs, so the same userdata fails here
    // with Lua's own indexing error.
    EXPECT_NE(Text("return select(2, pcall(core.encode, T.Data, {numbers = plain}))").find("attempt to index"),
              std::string::npos);
}

// Runs every ```lua block of the sproto section of docs/lua-api.md.
TEST(SprotoDocs, ExamplesRun) {
    const auto blocks = Framework::Lua::testing::LuaBlocks(
        std::string(STOREY_SOURCE_DIR) + "/docs/lua-api.md",
        [](const std::string& h) { return h.rfind("### sproto", 0) == 0; });
    // Without a minimum, a renamed heading in the document would leave no blocks and the test
    // would pass without running anything.
    ASSERT_GE(blocks.size(), 3u);
    for (const std::string& code : blocks) {
        // A new environment for each block: an example cannot use globals from an earlier one and
        // has to be complete in itself.
        LuaEnv env;
        auto r = env.DoString(code, "docs example");
        EXPECT_TRUE(r.ok()) << code << "\n" << (r.ok() ? "" : r.error());
    }
}

// Inputs kept from fuzzing the decoder (tests/fuzz/sproto).
TEST(SprotoFuzz, KeptInputsHold) {
    // Replays each stored input through the same entry point as the mutation loop; the name in the
    // failure text tells which one broke.
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/sproto"))
        EXPECT_EQ(Testing::SprotoDecodeFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace
