// The sproto codec's native parts: the schema compiler, the binary schema
// loader and zero packing, against worked byte examples of the wire and
// schema forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

#include "scripting/sproto/Compiler.h"
#include "scripting/sproto/Pack.h"
#include "scripting/sproto/Schema.h"
#include "scripting/sproto/Wire.h"
#include "scripting/testing/SprotoFuzz.h"
#include "scripting/tests/SprotoHex.h"

namespace {
using namespace Framework::Lua::Sproto;
using sproto_test::FromHex;
using sproto_test::Hex;
using sproto_test::Norm;

// Follows a schema from text to CompileSchema's binary form and on to the Schema that Schema::Load
// builds from it, then checks Pack and Unpack on their own. Compile and CompileAndLoad serve the
// tests that start from valid text. Block, Struct, Items, TypeWith, Group and IntField assemble
// binary schemas by hand, layer by layer, for input that the loader must refuse or reorder.
// Expected bytes are written as spaced hex, which Norm or FromHex turns into a comparable form.
// Random tests use fixed seeds, so a failure can be repeated.
std::string Compile(const std::string& text) {
    auto bin = CompileSchema(text);
    EXPECT_TRUE(bin.ok()) << text << ": " << (bin.ok() ? "" : bin.error());
    return bin.ok() ? bin.value() : std::string();
}

// If compiling fails, Compile returns an empty string, which the loader refuses as well, so the
// test records two failures and gets a null pointer. Callers must check the pointer before using
// it.
std::shared_ptr<const Schema> CompileAndLoad(const std::string& text) {
    auto schema = Schema::Load(Compile(text));
    EXPECT_TRUE(schema.ok()) << text << ": " << (schema.ok() ? "" : schema.error());
    return schema.ok() ? schema.value() : nullptr;
}

// ---- schema compiler ---------------------------------------------------------------------

TEST(SprotoCompiler, EmitsTheBinarySchemaForm) {
    // A struct is a 16-bit entry count, the 16-bit entries, then the data blocks, each behind a
    // 32-bit length; all numbers are little-endian. An entry of 0 means that the value is the next
    // block, and an even entry n holds n / 2 - 1. The field x reads: name in a block, 0200 for
    // built-in type 0 (integer), 0100 to pass over one tag, 0200 for tag 0. In the protocol foo,
    // 0400 is tag 1 and 0200 is request type 0.
    const char* kExample =
        "0200 0000 0000"
        "26000000"
        "  22000000 0200 0000 0000 01000000 41 13000000"
        "    0f000000 0400 0000 0200 0100 0200 01000000 78"
        "13000000"
        "  0f000000 0300 0000 0400 0200 03000000 666f6f";
    std::string bin = Compile(".A { x 0 : integer }  foo 1 { request A }");
    // The group header takes 6 bytes, the types 4 + 38 and the protocols 4 + 19, which makes 71.
    EXPECT_EQ(bin.size(), 71u);
    EXPECT_EQ(Hex(bin), Norm(kExample));

    EXPECT_EQ(Hex(Compile("# nothing but a comment\n")), "0000");
    // Trailing entries with nothing to say are left out. The group has no protocols entry and the
    // type has no fields entry, so each has a count of 1.
    EXPECT_EQ(Hex(Compile(".E {}")), Norm("0100 0000 0d000000 09000000 0100 0000 01000000 45"));
}

TEST(SprotoCompiler, FieldAndProtocolEntries) {
    struct Case {
        const char* text;
        // For `s 1 : binary`, 0600 is built-in type 2 (string), the first 0400 is subtype 1
        // (binary) and the second 0400 is tag 1. For `m 0 : *B()`, the entries after the name are
        // a skip, type index 1, tag 0, array 1, key tag 0 and map 1. In the protocol rows 0100
        // passes over an absent request, and `response nil` puts its 1 in the entry after the
        // response type.
        const char* run;  // a field or protocol struct's entries and name block
    } cases[] = {
        {".T { s 1 : binary }", "0400 0000 0600 0400 0400 01000000 73"},
        {".T { d 3 : integer(2) }", "0400 0000 0200 0600 0800 01000000 64"},
        {".T { f 2 : double }", "0400 0000 0800 0100 0600 01000000 66"},
        {".A { x 0 : integer } .T { b 4 : *A }", "0500 0000 0100 0200 0a00 0400 01000000 62"},
        {".A { x 0 : integer } .T { k 5 : *A(x) }", "0600 0000 0100 0200 0c00 0400 0200 01000000 6b"},
        {".A { x 0 : integer } .B { k 0 : integer v 1 : integer } .T { m 0 : *B() }",
         "0700 0000 0100 0400 0200 0400 0200 0400 01000000 6d"},
        {".T { n 0 : *integer }", "0500 0000 0200 0100 0200 0400 01000000 6e"},
        {".A { x 0 : integer } bar 3 { response nil }", "0500 0000 0800 0100 0100 0400 03000000 626172"},
        {".A { x 0 : integer } bar 3 { response A }", "0400 0000 0800 0100 0200 03000000 626172"},
        {".A { x 0 : integer } bar 3 {}", "0200 0000 0800 03000000 626172"},
    };
    for (const Case& c : cases) {
        std::string bin = Compile(c.text);
        // The run is searched for anywhere in the output, so a row need not spell out the
        // enclosing lengths.
        EXPECT_NE(Hex(bin).find(Norm(c.run)), std::string::npos) << c.text << "\n  got " << Hex(bin);
        EXPECT_TRUE(Schema::Load(bin).ok()) << c.text;
    }
}

// Types are stored in byte order of their full names, so capitals come before "b", and an inline
// request block becomes a type named after its protocol. The name Inner means Outer.Inner inside
// Outer, but the top-level Inner inside login's request.
TEST(SprotoCompiler, NamesTypesInOrderAndResolvesInnermostFirst) {
    auto schema = CompileAndLoad(R"(
        .b {}
        .Inner { w 0 : string }
        .Outer {
            .Inner { v 0 : integer }
            x 0 : Inner
            y 1 : *Outer
        }
        login 2 { request { user 0 : string  other 1 : Inner } response Outer }
        ping 1 {}
    )");
    ASSERT_TRUE(schema);
    std::vector<std::string> names;
    for (const Type& t : schema->types()) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Inner", "Outer", "Outer.Inner", "b", "login.request"}));
    const Type* outer = schema->FindType("Outer");
    ASSERT_TRUE(outer);
    // structType is an index into types(), so it is turned back into a name here. That keeps the
    // check about which type was resolved, not about its position.
    EXPECT_EQ(schema->types()[static_cast<size_t>(outer->fields[0].structType)].name, "Outer.Inner");
    EXPECT_EQ(schema->types()[static_cast<size_t>(outer->fields[1].structType)].name, "Outer");
    const Type* request = schema->FindType("login.request");
    ASSERT_TRUE(request);
    EXPECT_EQ(schema->types()[static_cast<size_t>(request->fields[1].structType)].name, "Inner");

    ASSERT_EQ(schema->protocols().size(), 2u);
    // login is declared first, but ping has the lower tag.
    EXPECT_EQ(schema->protocols()[0].name, "ping");  // stored by tag
    const Protocol* login = schema->FindProtocol("login");
    ASSERT_TRUE(login);
    // Looking up by name and by tag must lead to the same object, so the pointers are compared.
    EXPECT_EQ(login, schema->FindProtocol(2));
    EXPECT_EQ(schema->types()[static_cast<size_t>(login->request)].name, "login.request");
    EXPECT_EQ(schema->types()[static_cast<size_t>(login->response)].name, "Outer");
    EXPECT_EQ(schema->FindProtocol(3), nullptr);
}

TEST(SprotoCompiler, RefusesBadSchemasWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"\n\n.A { x 0 : Nope }", "schema:3: A.x: unknown type Nope"},
        {".A { x 0 : integer x 1 : integer }", "A.x is declared twice"},
        {".A { x 0 : integer y 0 : string }", "share tag 0"},
        {".A { x 32767 : integer }", "is too large (at most 32766)"},
        {".A { x 0 : string(2) }", "a digit count applies to integer fields only"},
        {".A { x 0 : integer(19) }", "more than 18 digits"},
        {".A { x 0 : integer } .B { a 0 : A(x) }", "needs an array of structs"},
        {".A { x 0 : integer } .B { a 0 : *integer(x) }", "needs an array of structs"},
        {".A { x 0 : integer } .B { a 0 : *A(y) }", "A has no field y"},
        {".A { x 0 : *integer } .B { a 0 : *A(x) }", "must be a built-in, non-array field"},
        {".A { x 0 : integer } .B { a 0 : *A() }", "exactly two fields"},
        {".A {} .A {}", "type A is declared twice"},
        {"foo 1 {}", "protocols need at least one type"},
        {".A {} foo 1 { request B }", "unknown request type B"},
        {".A {} foo 1 {} bar 1 {}", "share tag 1"},
        {".A {} foo 1 {} foo 2 {}", "protocol foo is declared twice"},
        {".A {} foo 1 { request A request A }", "two requests"},
        {".A {} foo 1 { request nil }", "unknown request type nil"},
        {".A { x 0 : integer", "got the end of the text"},
        {".A.B {}", "cannot contain '.'"},
        {".A { x 0 : integer } @", "unexpected character '@'"},
        {".A { x 0x1 : integer }", "malformed number"},
    };
    for (const Case& c : cases) {
        auto bin = CompileSchema(c.text);
        ASSERT_FALSE(bin.ok()) << c.text;
        EXPECT_NE(bin.error().find(c.error), std::string::npos) << c.text << "\n  got " << bin.error();
    }
    auto named = CompileSchema(".A { x 0 : Nope }", "proto/login.sproto");
    ASSERT_FALSE(named.ok());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the given name replaces "schema".
    EXPECT_EQ(named.error().rfind("proto/login.sproto:1: ", 0), 0u) << named.error();
}

// ---- binary schema loader ----------------------------------------------------------------

// Builds meta-schema structs by hand for the cases the compiler never emits.
constexpr uint16_t kData = 0;
// As an entry, 1 passes over one tag without giving it a value.
constexpr uint16_t kSkip = 1;
// Gives an even number above zero, which cannot be mistaken for kData or for a skip: In(0) is 2
// and In(5) is 12. v must stay at or below 32766, as 32767 would wrap round to 0, which is kData.
constexpr uint16_t In(uint32_t v) { return static_cast<uint16_t>((v + 1) * 2); }

// The length counts only the bytes that follow it, not its own four.
std::string Block(const std::string& bytes) {
    std::string out(4, '\0');
    WriteU32(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(bytes.size()));
    return out + bytes;
}

// Blocks belong to the kData entries in order, but nothing here makes the two numbers agree, so a
// caller can also build a struct that contradicts itself. Struct({kData, In(0), kSkip, In(0)},
// {"x"}) gives the 15 bytes of the field x in the compiler example.
std::string Struct(std::initializer_list<uint16_t> entries, std::initializer_list<std::string> blocks) {
    std::string out(2 + 2 * entries.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    WriteU16(p, static_cast<uint16_t>(entries.size()));
    size_t i = 0;
    for (uint16_t e : entries) WriteU16(p + 2 + 2 * i++, e);
    // Appending may move the string's storage, so p must not be used from here on; the entries are
    // all written before this.
    for (const std::string& b : blocks) out += Block(b);
    return out;
}

// Each item gets its own length. The length of the whole array is added when Struct puts the
// result in a block.
std::string Items(std::initializer_list<std::string> items) {
    std::string out;
    for (const std::string& item : items) out += Block(item);
    return out;
}

// A type has its name at tag 0 and its array of fields at tag 1, both in the data part.
std::string TypeWith(const std::string& name, std::initializer_list<std::string> fields) {
    return Struct({kData, kData}, {name, Items(fields)});
}
// With a single entry the group has no protocols at all, which differs from having an empty list
// of them.
std::string Group(std::initializer_list<std::string> types) { return Struct({kData}, {Items(types)}); }
std::string Group(std::initializer_list<std::string> types, std::initializer_list<std::string> protocols) {
    return Struct({kData, kData}, {Items(types), Items(protocols)});
}
// The entries are name, built-in type 0 (integer), a skip where a digit count or a struct type
// would stand, and the field's tag.
std::string IntField(const std::string& name, uint32_t tag) { return Struct({kData, In(0), kSkip, In(tag)}, {name}); }

TEST(SprotoSchema, RefusesMalformedBinaries) {
    const std::string good = Compile(".A { x 0 : integer }  foo 1 { request A }");
    // A valid type for the rows that need something to point at. It is placed first in its group,
    // so its type index is 0, and its single field makes it unfit for a map.
    const std::string a = TypeWith("A", {IntField("x", 0)});
    struct Case {
        const char* what;
        std::string bin;
        // In most rows the surrounding structure is well formed, so that the loader gets as far as
        // the one broken rule. In "unknown field entry", for example, three skips after the
        // field's tag at position 3 bring the last entry to tag 7, which has no meaning.
        const char* error;
    } cases[] = {
        {"empty", "", "group: no room for the header"},
        {"three group entries", Struct({kData, kData, kData}, {"", "", ""}), "more than two entries"},
        {"inline group entry", Struct({In(1)}, {}), "group: an inline entry"},
        {"skip in the group", Struct({kSkip, kData}, {""}), "group: a skip entry"},
        {"block past the end", FromHex("0100 0000 05000000 01"), "a block runs past the end"},
        {"trailing bytes", good + std::string(1, '\0'), "trailing bytes"},
        {"type item overruns", Struct({kData}, {FromHex("05000000 0000")}), "an array item runs past"},
        {"type without a name", Group({Struct({kSkip, kData}, {Items({})})}), "a type without a name"},
        {"unknown built-in", Group({TypeWith("A", {Struct({kData, In(4), kSkip, In(0)}, {"x"})})}),
         "unknown built-in type 4"},
        {"struct index out of range", Group({TypeWith("A", {Struct({kData, kSkip, In(5), In(0)}, {"x"})})}),
         "type index 5 out of range"},
        {"struct field without its type", Group({TypeWith("A", {Struct({kData, kSkip, kSkip, In(0)}, {"x"})})}),
         "a struct field without its type"},
        {"boolean with a type", Group({TypeWith("A", {Struct({kData, In(1), In(0), In(0)}, {"x"})})}),
         "a type index on a boolean or double field"},
        {"tags out of order", Group({TypeWith("A", {IntField("x", 1), IntField("y", 1)})}), "does not follow tag 1"},
        {"unknown field entry", Group({TypeWith("A", {Struct({kData, In(0), kSkip, In(0), kSkip, kSkip, kSkip, In(1)}, {"x"})})}),
         "unknown entry (tag 7)"},
        {"field without a tag", Group({TypeWith("A", {Struct({kData, In(0)}, {"x"})})}), "no tag"},
        {"field name inline", Group({TypeWith("A", {Struct({In(3), In(0), kSkip, In(0)}, {})})}), "a field without a name"},
        {"field value in the data part", Group({TypeWith("A", {Struct({kData, kData, kSkip, In(0)}, {"x", "y"})})}),
         "a value in the data part"},
        {"integer(19)", Group({TypeWith("A", {Struct({kData, In(0), In(19), In(0)}, {"x"})})}), "too many digits"},
        {"string subtype 2", Group({TypeWith("A", {Struct({kData, In(2), In(2), In(0)}, {"x"})})}), "unknown string subtype"},
        {"key on a plain field", Group({a, TypeWith("B", {Struct({kData, kSkip, In(0), In(0), kSkip, In(0)}, {"b"})})}),
         "a main index on a field that is not an array of structs"},
        {"map of a one-field type",
         Group({a, TypeWith("B", {Struct({kData, kSkip, In(0), In(0), In(1), In(0), In(1)}, {"m"})})}),
         "does not have exactly two fields"},
        {"protocol type out of range", Group({a}, {Struct({kData, In(1), In(3)}, {"foo"})}), "type index 3 out of range"},
        {"protocol without a tag", Group({a}, {Struct({kData}, {"foo"})}), "no tag"},
        {"protocols sharing a tag", Group({a}, {Struct({kData, In(1)}, {"foo"}), Struct({kData, In(1)}, {"bar"})}),
         "share tag 1"},
    };
    for (const Case& c : cases) {
        auto schema = Schema::Load(c.bin);
        ASSERT_FALSE(schema.ok()) << c.what;
        EXPECT_NE(schema.error().find(c.error), std::string::npos) << c.what << "\n  got " << schema.error();
    }
}

TEST(SprotoSchema, SortsProtocolsThatArriveOutOfOrder) {
    const std::string a = TypeWith("A", {IntField("x", 0)});
    // The compiler sorts protocols by tag, so this order can only be built by hand. Both lookups
    // by tag must still work, and "early" must keep its own request type, index 0, after the sort.
    auto schema = Schema::Load(Group({a}, {Struct({kData, In(9)}, {"late"}), Struct({kData, In(2), In(0)}, {"early"})}));
    ASSERT_TRUE(schema.ok()) << schema.error();
    EXPECT_EQ((*schema)->FindProtocol(2)->name, "early");
    EXPECT_EQ((*schema)->FindProtocol(9)->name, "late");
    EXPECT_EQ((*schema)->FindProtocol("early")->request, 0);
}

TEST(SprotoSchema, EveryTruncationAndMutationIsHandled) {
    const std::string bin = Compile(Framework::Lua::Testing::SprotoFuzzSchemaText());
    ASSERT_TRUE(Schema::Load(bin).ok());
    // Starts at the empty string and stops one byte short of the whole, so every proper prefix has
    // to be refused.
    for (size_t n = 0; n < bin.size(); ++n) EXPECT_FALSE(Schema::Load(bin.substr(0, n)).ok()) << "prefix " << n;
    std::mt19937 rng(36);
    for (int round = 0; round < 2000; ++round) {
        std::string m = bin;
        // Changes one to three bytes. A position can come up twice and a new byte can equal the
        // old one, so a mutated schema may still be valid and no result is expected below.
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) m[rng() % m.size()] = static_cast<char>(rng());
        auto schema = Schema::Load(m);  // either outcome; the sanitizers watch the reads
        // Dump runs on whatever was accepted, so that reading a schema loaded from altered bytes
        // is exercised too.
        if (schema.ok()) (void)(*schema)->Dump();
    }
}

// ---- zero packing ------------------------------------------------------------------------

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(SprotoPack, Vectors) {
    const std::string ff8 = Repeat("\xff", 8);
    struct Case {
        const char* what;
        std::string plain;
        // Each 8-byte word becomes a bitmap byte, with bit i set when byte i is not zero, followed
        // by the nonzero bytes. In 08000000 03000200 these are bytes 0, 4 and 6, so the bitmap is
        // 1 + 16 + 64 = 0x51, then 08 03 02. A word with no zero byte starts a run instead: ff,
        // the number of words minus one, then the words unchanged. Thirty bytes of 8a fill four
        // words with padding, hence ff 03.
        std::string packed;
    } cases[] = {
        {"empty", "", ""},
        {"bitmaps", FromHex("08000000 03000200 19000000 aa010000"), FromHex("51 080302 31 19aa01")},
        {"a run with a partial last word", Repeat("\x8a", 30), FromHex("ff 03") + Repeat("\x8a", 30) + FromHex("0000")},
        {"a message", FromHex("0300 0000 1c00 0200 05000000 416c696365"), FromHex("51 031c02 f1 05416c6963 01 65")},
        {"a dense word joins the run", ff8 + FromHex("01020304050607 00") + ff8, FromHex("ff 02") + ff8 + FromHex("01020304050607 00") + ff8},
        {"a sparse word ends the run", ff8 + FromHex("0102030405 000000") + ff8,
         FromHex("ff 00") + ff8 + FromHex("1f 0102030405 ff 00") + ff8},
        {"a run holds 256 words at most", Repeat(ff8, 257), FromHex("ff ff") + Repeat(ff8, 256) + FromHex("ff 00") + ff8},
        {"after a full run a dense word is a bitmap", Repeat(ff8, 256) + FromHex("01020304050607 00"),
         FromHex("ff ff") + Repeat(ff8, 256) + FromHex("7f 01020304050607")},
        {"zero words", std::string(16, '\0'), FromHex("00 00")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Pack(c.plain)), Hex(c.packed)) << c.what;
        auto unpacked = Unpack(c.packed);
        ASSERT_TRUE(unpacked.ok()) << c.what;
        // The packed form does not keep the original length, so Unpack returns whole words. The
        // outer % 8 makes the padding 0, not 8, when the size is already a multiple: 30 bytes gain
        // 2, and 16 gain none.
        std::string padded = c.plain + std::string((8 - c.plain.size() % 8) % 8, '\0');
        EXPECT_EQ(Hex(*unpacked), Hex(padded)) << c.what;
    }
}

TEST(SprotoPack, RefusesShortStreams) {
    // Each stream stops before what it announces: a run without its count, a run word of seven
    // bytes, a bitmap with two bits set but one byte, two run words with only one present, and a
    // bitmap for three bytes with two.
    for (const char* hex : {"ff", "ff 00 01020304050607", "03 01", "ff 01 0102030405060708", "51 0803"}) {
        auto r = Unpack(FromHex(hex));
        ASSERT_FALSE(r.ok()) << hex;
        EXPECT_EQ(r.error(), "Invalid unpack stream");
    }
}

TEST(SprotoPack, RoundTripsWithinTheBound) {
    std::mt19937 rng(7);
    // The sizes lie on both sides of a word (8 bytes) and of the longest run (256 words, 2048
    // bytes).
    for (size_t size : {1u, 7u, 8u, 9u, 63u, 200u, 2047u, 2048u, 2049u, 4100u, 20000u}) {
        // The chance in percent that a byte is not zero: 0 gives only zero words, 100 only full
        // ones, and the values between mix bitmaps with runs.
        for (int density : {0, 30, 75, 95, 100}) {
            std::string in(size, '\0');
            for (char& c : in)
                if (static_cast<int>(rng() % 100) < density) c = static_cast<char>(1 + rng() % 255);
            std::string packed = Pack(in);
            // Packing can make data longer, since a run costs two extra bytes. At full density
            // 2049 bytes become 2 + 2048 for the run and 2 for the last byte with its bitmap, 2052
            // in all.
            EXPECT_LE(packed.size(), PackBound(in.size())) << size << "/" << density;
            auto out = Unpack(packed);
            ASSERT_TRUE(out.ok());
            EXPECT_EQ(*out, in + std::string((8 - size % 8) % 8, '\0')) << size << "/" << density;
        }
    }
}

}  // namespace
