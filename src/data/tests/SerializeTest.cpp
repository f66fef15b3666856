/*
 * Checks that data survives a trip through the binary and JSON serializers and that damaged input
 * comes back as an error, then covers the two-level dictionary and the lookup of a calling class's
 * name. The save records supply matching BinaryWrite and BinaryRead methods, which the serializer
 * calls to turn them into bytes and back. Tests that touch files share a fixture that points the
 * serializer's static folder at a temporary one and clears it afterwards. The damage tests start
 * from a valid file and alter it, while the remaining tests work purely in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "data/BinarySerialize.h"
#include "data/MultiKeyDictionary.h"
#include "data/ReflectionHelper.h"
#include "data/Serialization.h"
#include "engine/core/Log.h"

namespace {

using namespace Common::Template;
using Common::Utils::ReflectionHelper;
namespace fs = std::filesystem;

// The fields carry no names in these calls, so their order is the format: BinaryRead must take
// name, level and items in the order BinaryWrite put them. Swapping two lines in only one of the
// methods breaks existing data.
struct SaveV1 {
    std::string name;
    int32_t level = 0;
    std::vector<std::string> items;

    void BinaryWrite(BinaryWriter& out) const {
        out.Write(name);
        out.Write(level);
        out.Write(items);
    }
    // Stops at the first failed read and passes its error on; fields read before it keep their new
    // values.
    base::Status BinaryRead(BinaryReader& in) {
        if (auto s = in.Read(name); !s) return s;
        if (auto s = in.Read(level); !s) return s;
        return in.Read(items);
    }
};

// A later version of the same record with a field appended.
struct SaveV2 : SaveV1 {
    std::map<std::string, double> scores;
    bool premium = false;

    void BinaryWrite(BinaryWriter& out) const {
        SaveV1::BinaryWrite(out);
        out.Write(scores);
        out.Write(premium);
    }
    // New fields can only go at the end. The SaveV1 part comes first, so a SaveV1 reader finds its
    // fields in place, and a record that ends there leaves scores empty and premium false.
    base::Status BinaryRead(BinaryReader& in) {
        if (auto s = SaveV1::BinaryRead(in); !s) return s;
        if (in.Remaining() == 0) return base::Ok();  // written by the older version
        if (auto s = in.Read(scores); !s) return s;
        return in.Read(premium);
    }
};

// The serializer's folder is static, so it is set before each test and cleared after it, to keep
// one test's temporary path from leaking into the next.
class BinarySerializeTest : public ::testing::Test {
protected:
    void SetUp() override {
        BinarySerialize::SetPersistentDataPath(root_.string());
    }
    void TearDown() override {
        BinarySerialize::SetPersistentDataPath({});
    }
    // Must be declared before root_, whose initializer calls temp_.path().
    base::testing::TempDir temp_;
    // Not made yet: the serializer creates the data folder itself.
    fs::path root_ = temp_.path() / "persistent";
};

// FormatPath splits at the last separator, after turning backslashes into slashes and merging
// doubled ones. The separator stays with the name, so path + name is the whole path again: "a/b"
// and "/c.bin" give "a/b/c.bin". Without a separator the folder is empty and the name has no
// leading slash.
TEST(BinarySerializePaths, FormatPath) {
    struct Case {
        const char* in;
        const char* path;
        const char* name;
    } cases[] = {
        {"a\\\\b\\c.bin", "a/b", "/c.bin"},
        {"save/slot1.dat", "save", "/slot1.dat"},
        {"c.bin", "", "c.bin"},
        {"/c.bin", "", "/c.bin"},
        {"x/y/", "x/y", "/"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, because FormatPath rewrites its first argument in place.
        std::string path = c.in, name;
        BinarySerialize::FormatPath(path, name);
        EXPECT_EQ(path, c.path) << c.in;
        EXPECT_EQ(name, c.name) << c.in;
    }
}

// The values include a negative number, an empty string in the middle of a list and fractions that
// are exact in binary, so plain equality is a fair comparison.
TEST_F(BinarySerializeTest, RoundTripAndFileLocation) {
    SaveV2 save;
    save.name = "Ann";
    save.level = -7;
    save.items = {"key", "", "lamp"};
    save.scores = {{"a", 1.5}, {"b", -0.25}};
    save.premium = true;
    engine::LogCapture log;
    // Written with a backslash and read back below with a slash; both must name the same file.
    ASSERT_TRUE(BinarySerialize::Serialize("saves\\slot1.dat", save).ok());
    const std::string file = root_.string() + "/saves/slot1.dat";
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_TRUE(log.Contains("Binary Serialize file " + file));

    auto back = BinarySerialize::Deserialize<SaveV2>("saves/slot1.dat");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(log.Contains("Binary Deserialize file " + file));
    EXPECT_EQ(back->name, "Ann");
    EXPECT_EQ(back->level, -7);
    EXPECT_EQ(back->items, save.items);
    EXPECT_EQ(back->scores, save.scores);
    EXPECT_TRUE(back->premium);

    // Older and newer readers of the same record.
    auto older = BinarySerialize::Deserialize<SaveV1>("saves/slot1.dat");
    // The SaveV1 reader stops after items, and the scores and premium fields left in the record
    // must not count as an error.
    ASSERT_TRUE(older.ok()) << older.error();
    EXPECT_EQ(older->items, save.items);
    // The cast selects SaveV1's writer. Without it the type would be deduced as SaveV2 and the
    // file would contain the newer fields.
    ASSERT_TRUE(BinarySerialize::Serialize("saves/old.dat", static_cast<const SaveV1&>(save)).ok());
    auto newer = BinarySerialize::Deserialize<SaveV2>("saves/old.dat");
    ASSERT_TRUE(newer.ok()) << newer.error();
    EXPECT_EQ(newer->name, "Ann");
    EXPECT_FALSE(newer->premium);
}

TEST_F(BinarySerializeTest, DamagedFilesAreErrors) {
    ASSERT_TRUE(BinarySerialize::Serialize("v.dat", std::vector<int64_t>{1, 2, 3}).ok());
    const std::string file = root_.string() + "/v.dat";
    // The intact bytes, from which each damaged copy is made.
    const std::string good = base::ReadFile(file).value();

    engine::LogCapture log;
    EXPECT_FALSE(BinarySerialize::Deserialize<std::string>("v.dat").ok());  // wrong kind
    EXPECT_TRUE(log.Contains("反序列化失败原因是: "));
    EXPECT_FALSE(BinarySerialize::Deserialize<std::vector<int8_t>>("missing.dat").ok());

    // Every copy below is altered in one respect, so each tests a separate check. The list starts
    // at offset 16, with its length from +1 and its field count from +5; a change to the layout
    // means these offsets have to move too. The patches overwrite bytes in place, so the file size
    // stays right and only the content is wrong.
    std::string hugeCount = good;
    hugeCount[16 + 5] = '\xff';  // the list's field count
    hugeCount[16 + 6] = '\xff';
    std::string longField = good;
    longField[16 + 1] = '\x7f';  // the list's length
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string newerVersion = good;
    newerVersion[4] = 9;
    // Besides the patched copies, this tries a file one byte short, one with a byte too many, and
    // an empty one. Trailing bytes are an error at file level, unlike extra fields inside a
    // record.
    for (const std::string& bytes : {good.substr(0, good.size() - 1), good + "x", hugeCount, longField, badMagic,
                                     newerVersion, std::string()}) {
        ASSERT_TRUE(base::WriteFileAtomic(file, bytes).ok());
        EXPECT_FALSE(BinarySerialize::Deserialize<std::vector<int64_t>>("v.dat").ok()) << bytes.size();
    }
    // Values that do not fit the reader's type.
    ASSERT_TRUE(BinarySerialize::Serialize("big.dat", int64_t{1} << 40).ok());
    // 2^40 is 1099511627776, far above the int32_t limit of 2147483647. Plain truncation would
    // keep the low 32 bits and quietly give 0.
    EXPECT_FALSE(BinarySerialize::Deserialize<int32_t>("big.dat").ok());
}

// Deep input must end in an error and not in unbounded recursion. The first case reads 100 nested
// lists into a type only three lists deep.
TEST(BinaryReaderLimits, DeepNestingIsRefused) {
    BinaryWriter out;
    for (int i = 0; i < 100; ++i) out.Begin(BinaryKind::List);
    for (int i = 0; i < 100; ++i) out.End();
    std::vector<std::vector<std::vector<int>>> shallow;
    BinaryReader in(out.Bytes());
    EXPECT_FALSE(in.Read(shallow).ok());

    // A type that contains itself can follow the data to any depth. The bytes match it at every
    // level, so the refusal has to come from the reader's own limit and not from a mismatch of
    // kinds.
    struct Deep {
        std::vector<Deep> children;
        void BinaryWrite(BinaryWriter& w) const { w.Write(children); }
        base::Status BinaryRead(BinaryReader& r) { return r.Read(children); }
    };
    BinaryWriter deepOut;
    for (int i = 0; i < 100; ++i) {
        deepOut.Begin(BinaryKind::Record);
        deepOut.Begin(BinaryKind::List);
    }
    // Each of the 100 rounds opened a record and a list, so 200 calls are needed to close them.
    for (int i = 0; i < 200; ++i) deepOut.End();
    Deep deep;
    BinaryReader deepIn(deepOut.Bytes());
    EXPECT_FALSE(deepIn.Read(deep).ok());
}

TEST(JsonSerialization, ListRecord) {
    Serialization<std::string> list({"Assets/Scripts/a.txt", "Assets/Scripts/b/c.txt"});
    EXPECT_EQ(list.ToJson(), R"({"target":["Assets/Scripts/a.txt","Assets/Scripts/b/c.txt"]})");
    // Spaces around tokens and an unknown key are accepted, and " = " inside a string is kept as
    // it is.
    auto back = Serialization<std::string>::FromJson(R"({ "target" : [ "x", "y = z" ], "other": 1 })");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->ToList(), (std::vector<std::string>{"x", "y = z"}));
    auto numbers = Serialization<int>::FromJson(R"({"target":[1,-2,3]})");
    ASSERT_TRUE(numbers.ok());
    EXPECT_EQ(numbers->ToList(), (std::vector<int>{1, -2, 3}));
    // A missing "target" gives an empty list, not an error; a "target" of the wrong type is
    // refused below.
    EXPECT_TRUE(Serialization<std::string>::FromJson("{}").value().ToList().empty());

    for (const char* bad : {"", "[1]", "{\"target\":[1]}", "{\"target\":\"x\"}", "{\"target\":[\"a\",", "nul"}) {
        EXPECT_FALSE(Serialization<std::string>::FromJson(bad).ok()) << bad;
    }
    // 300 doesn't fit int8_t, whose maximum is 127; wrapping would have produced 44.
    EXPECT_FALSE(Serialization<int8_t>::FromJson(R"({"target":[300]})").ok());
}

TEST(JsonSerialization, KeyValueRecord) {
    // Keys and values are paired by position, and the shorter list sets the end: with four keys
    // and three values, TXT_C has no partner and is dropped.
    auto table = Serialization<std::string, std::string>::FromJson(
        R"({"keys":["TXT_A","TXT_B","TXT_A","TXT_C"],"values":["a","b","again"]})");
    ASSERT_TRUE(table.ok()) << table.error();
    const auto& map = table->ToDictionary();
    EXPECT_EQ(map.size(), 2u);  // three pairs, the repeated key keeps its first value
    EXPECT_EQ(*map.Find("TXT_A"), "a");
    EXPECT_EQ(*map.Find("TXT_B"), "b");
    EXPECT_EQ(map.Find("TXT_C"), nullptr);

    Serialization<std::string, int> scores;
    scores.target.Set("z", 1);
    scores.target.Set("a", 2);
    // Entries come out in the order they were added, not sorted, so "z" stays ahead of "a" here
    // and after reading back.
    EXPECT_EQ(scores.ToJson(), R"({"keys":["z","a"],"values":[1,2]})");
    auto back = Serialization<std::string, int>::FromJson(scores.ToJson());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->ToDictionary().Keys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_FALSE((Serialization<std::string, int>::FromJson(R"({"keys":["a"],"values":["x"]})").ok()));
}

TEST(MultiKeyDictionary, TwoLevels) {
    MultiKeyDictionary<std::string, int, std::string> dict;
    EXPECT_FALSE(dict.ContainsKey("a"));
    EXPECT_TRUE(dict["a"].empty());  // reading creates the inner map
    EXPECT_TRUE(dict.ContainsKey("a"));
    EXPECT_FALSE(dict.ContainsKey("a", 1));
    dict["a"][1] = "one";
    dict.Add("b", 2, "two");
    EXPECT_TRUE(dict.ContainsKey("a", 1));
    EXPECT_FALSE(dict.ContainsKey("b", 1));
    // Asking with two keys must not create the outer entry the way dict["a"] does, which the next
    // line confirms.
    EXPECT_FALSE(dict.ContainsKey("c", 2));
    EXPECT_FALSE(dict.ContainsKey("c"));
    ASSERT_NE(dict.Find("b", 2), nullptr);
    EXPECT_EQ(*dict.Find("b", 2), "two");
    EXPECT_TRUE(dict.Remove("a", 1));
    EXPECT_FALSE(dict.ContainsKey("a", 1));
    // Count is of outer keys. Removing the last entry under "a" leaves an empty inner map behind,
    // so "a" and "b" both still count.
    EXPECT_EQ(dict.Count(), 2u);
}

// GetCurrentClassName is called without arguments, so the answer depends on the function the call
// is written in. Moving these calls into a shared helper would change what is tested.
class AssetsLoader {
public:
    std::string Name() const { return ReflectionHelper::GetCurrentClassName(); }
    std::string FromLambda() const {
        // A lambda body is a function of its own, yet the name reported must be that of the class
        // around it.
        auto inner = [] { return ReflectionHelper::GetCurrentClassName(); };
        return inner();
    }
    template <typename T>
    std::string FromTemplate(T) const {
        return ReflectionHelper::GetCurrentClassName();
    }
};

// The name is expected without template arguments, so Holder<std::vector<int>> reports "Holder".
template <typename T>
struct Holder {
    std::string Name() { return ReflectionHelper::GetCurrentClassName(); }
};

}  // namespace

// Kept out of the unnamed namespace, which can appear in a signature as a scope and be taken for a
// class. Here nothing stands before the function name.
std::string GlobalFunction() { return ReflectionHelper::GetCurrentClassName(); }

namespace {

TEST(ReflectionHelper, NamesTheCallingClass) {
    AssetsLoader loader;
    EXPECT_EQ(loader.Name(), "AssetsLoader");
    EXPECT_EQ(loader.FromLambda(), "AssetsLoader");
    EXPECT_EQ(loader.FromTemplate(3), "AssetsLoader");
    EXPECT_EQ(Holder<std::vector<int>>().Name(), "Holder");
    EXPECT_EQ(GlobalFunction(), "UnknowClassName");
    // Fixed signatures test the parsing without depending on how a compiler spells them. In "void
    // A::B<C::D>::f(E::G) [with T = int]" the "::" inside the template arguments and the
    // parameters must be ignored, which leaves A::B::f and so "B".
    struct Case {
        const char* signature;
        const char* name;
    } cases[] = {
        {"void Game::ResManager::Load(int)", "ResManager"},
        {"static std::string Game::ResManager::Name(const std::map<int, int>&)", "ResManager"},
        {"Game::Camera::FollowCamera::FollowCamera()", "FollowCamera"},
        {"void A::B<C::D>::f(E::G) [with T = int]", "B"},
        {"int main()", "UnknowClassName"},
        {"", "UnknowClassName"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReflectionHelper::ClassNameFromSignature(c.signature), c.name) << c.signature;
}

}  // namespace
