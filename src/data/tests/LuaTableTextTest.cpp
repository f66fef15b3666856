/*
 * Checks a reader and writer of Lua-table text, and an insertion-ordered map, through their public
 * calls. Parse tests flatten the resulting tree into one string and compare it with a literal,
 * while write tests compare the file's bytes or read the file back into a tree. Work started on a
 * worker is followed through a result record, and the tree it runs on refuses changes until that
 * record is done. Files are written below a temporary folder local to each test, so tests share no
 * state. The map tests at the end run once for each of two map types.
 */
#include "data/LuaTableText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "base/Files.h"
#include "base/testing/TempDir.h"
#include "engine/core/Log.h"

namespace {

using Common::Utils::LuaTableText;
namespace fs = std::filesystem;

// A compact picture of a tree: values as key=value; then tables as key{...}.
std::string Dump(const LuaTableText& node) {
    std::string out;
    for (const auto& [key, value] : node.Value()) out += key + "=" + value.value_or("<none>") + ";";
    for (const auto& [key, child] : node.Table()) out += key + "{" + Dump(*child) + "}";
    return out;
}

// Folds the three outcomes of a parse into one comparable string: a failure, a success that
// carries no tree (a missing file gives this), and a tree. The order of the checks matters, since
// the value may be looked at only once ok() holds.
std::string DumpParsed(const LuaTableText::ParseOutcome& outcome) {
    if (!outcome.ok()) return "error: " + outcome.error();
    if (!outcome.value()) return "<none>";
    return Dump(*outcome.value());
}

using base::testing::TempDir;

// A file that cannot be read becomes a marker text, so a comparison fails with a readable message
// and the test goes on.
std::string ReadAll(const std::string& path) { return base::ReadFile(path).value_or("<unreadable>"); }

// Stripping is tested on plain text, before a tree is involved. In "x--a[[b\n]]--c\nq]]y" the "[["
// on the comment's own line turns it into a block that runs over the newline to the first "]]";
// "--c" is then a line comment of its own, and the later "]]" is ordinary text, which leaves
// "xq]]y".
TEST(LuaTableTextStrip, RemovesCommentsAndEveryBlank) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a = 1,\t\r\n", "a=1,"},
        {"x--c\ny", "xy"},
        {"x--c", "x"},                            // also at the end of the text
        {"x--[[a\nb]]y", "xy"},
        {"x--[[a]]y--[[b]]z", "xyz"},             // each block comment ends at its own "]]"
        {"x--a\n[[b]]y", "x[[b]]y"},             // the "[[" must be on the comment's line
        {"x--[[]]y\nz", "xz"},                   // "[[]]" has nothing inside: a line comment
        {"x--a[[b\n]]--c\nq]]y", "xq]]y"},
        {"\"a b\" = \"c\td\"", "\"ab\"=\"cd\""},  // blanks go also inside quotes
        {"a = \"x -- y\", -- note\n", "a=\"x--y\","},  // "--" inside quotes is text
        {"a = 'x --[[ y', b = \"]]\", --[[ c ]] d", "a='x--[[y',b=\"]]\",d"},
        {"a = \"say \"hi\"\" -- c\n", "a=\"say\"hi\"\""},  // outside the inner quotes again
        {"a = it's -- c\nb", "a=it'sb"},         // a quote in unquoted text opens nothing
        {"a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\x83" "d", "abcd"},  // Unicode spaces
        {"a\xE2 \x80\x83" "b", "ab"},          // nor one formed by removing a blank
        {"\xEF\xBB\xBF" "a=1,", "a=1,"},
        {"a-b-", "a-b-"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LuaTableText::RemoveCommentsAndBlanks(c.in), c.out) << c.in;
}

// The flag ex picks the form that reads what lies between the first "{" and the last "}", dropping
// a leading "cfg =". Keyless values share the empty key, and a key that is already there keeps its
// first value, so "{1,2,3,}" leaves just "=1;". Keyless tables are numbered from 1, and a named
// table between them takes no number: "{a=1,},k={b=2,},{c=3,}," gives 1, k and 2.
TEST(LuaTableTextParse, TextToTree) {
    struct Case {
        std::string text;
        bool ex;
        std::string tree;
    } cases[] = {
        {"a=1,b=2", false, "a=1;b=2;"},  // the last entry needs no ","
        {"a=1,b=2,", false, "a=1;b=2;"},
        {"name = \"x y\",", false, "name=xy;"},
        {"a = \"x,y\",", false, "a=x,y;"},
        {"a = 'x,y',", false, "a=x,y;"},
        {"{1,2,3,}", true, "=1;"},  // keyless values: only the first one stays
        {"{a=1,},k={b=2,},{c=3,},", false, "1{a=1;}k{b=2;}2{c=3;}"},
        {"a=1,a=2,", false, "a=1;"},
        {"[\"name\"]=\"v\",[1]=x,name=w,", false, "name=v;1=x;"},
        {"['k']=v,", false, "'k'=v;"},  // single quotes stay in keys
        {"a=\"{x}\",", false, "a={x};"},  // a brace inside a quoted value
        {"a=1,--note\nb=2, -- more\n", false, "a=1;b=2;"},
        {"a=1,--[[c]] b=2,\nc=3,--x]]\nd=4,", false, "a=1;b=2;c=3;d=4;"},
        {"t={a=1,},t={b=2,},c=3,", false, "c=3;t{a=1;}"},  // the repeated key's "," goes with it
        {"t={a=1}u={b=2}", false, "t{a=1;}u{b=2;}"},      // tables need no ","
        {"a=1,}", true, "a=1;"},  // no "{": the text is used from its start
        {"cfg = { ver = 12, list = { \"a\", }, }", true, "ver=12;list{=a;}"},
        {"", false, ""},
        {"{}", true, ""},
    };
    for (const auto& c : cases) {
        auto parsed = c.ex ? LuaTableText::ParseFromStringEx(c.text) : LuaTableText::ParseFromString(c.text);
        EXPECT_EQ(DumpParsed(parsed), c.tree) << c.text;
    }
}

TEST(LuaTableTextParse, ExWithoutClosingBraceIsAnError) {
    auto parsed = LuaTableText::ParseFromStringEx("cfg = { a = 1, ");
    ASSERT_FALSE(parsed.ok());
    auto async = LuaTableText::ParseFromStringExAsync("{{{");
    ASSERT_TRUE(async);
    // Looked at without a Wait() first: text with no closing brace must come back as a record that
    // is already done and carries the error, not as a null pointer.
    EXPECT_TRUE(async->IsDone());
    EXPECT_FALSE(async->Succeeded());
    EXPECT_EQ(async->Obj(), nullptr);
    EXPECT_FALSE(async->Error().empty());
}

// Inside quotes, "=", ",", braces and "--" are plain text. In the url case the "--" within the
// quotes stays, while the one after the value starts a comment that takes "b = 3," with it up to
// the newline, so c is the next entry in the tree.
TEST(LuaTableTextParse, QuotedValuesKeepWhatWouldOtherwiseEndThem) {
    struct Case {
        std::string text, tree;
    } cases[] = {
        {"a=\"x=y\",b=2,", "a=x=y;b=2;"},
        {"a = \"{\", b = \"}\", c = 'x,y=z{}',", "a={;b=};c=x,y=z{};"},
        {"t = { a = \"}\", b = 1, }, u = 2,", "u=2;t{a=};b=1;}"},
        {"url = \"http://h/a--b\", -- a real comment, b = 3,\nc = 4,", "url=http://h/a--b;c=4;"},
        {"['k=1'] = v, [\"a,b\"] = w,", "'k=1'=v;a,b=w;"},
        {"a = \"x y = z\",", "a=xy=z;"},  // blanks inside quotes still go
        {"a = \"it's\", b = 'say \"hi\"',", "a=it's;b=say\"hi\";"},
        {"a = \"say \"hi\" twice\",", "a=say\"hi\"twice;"},
        {"j = \"{\"k\":1,\"l\":[1,2]}\",", "j={\"k\":1,\"l\":[1,2]};"},
        {"-- note\na = 1, --[[ first ]] b = 2, --[[ second ]] c = 3,", "a=1;b=2;c=3;"},
    };
    for (const auto& c : cases) EXPECT_EQ(DumpParsed(LuaTableText::ParseFromString(c.text)), c.tree) << c.text;
}

// Text the reader cannot take in without losing or misplacing entries is a
// failure with a message, in every parse form.
TEST(LuaTableTextParse, UnreadableTextIsAFailureWithAMessage) {
    struct Case {
        std::string text;
        bool ex;
        // A fragment of the expected message. It tells the reasons for failure apart, so a text
        // refused for the wrong reason does not pass.
        std::string message;
    } cases[] = {
        {"a = \"x, b = 2,", false, "closing quote"},
        {"a = { b = 1, ", false, "without its \"}\""},
        {"a = { b = { c = 1, }, ", false, "without its \"}\""},
        {"a = 1, }, b = 2,", false, "without its \"{\""},
        {"cfg = { a = 1, }, other = { b = 2, }", true, "without its \"{\""},
        {"}{a=1,", true, "no closing"},
        {"a = b = c,", false, "two \"=\""},
        {"a = x { b = 1, },", false, "text before \"{\""},
        {"a = \"x\" y, b = 2,", false, "after the closing quote"},
        {"[\"k\"] x = 1,", false, "after the closing quote"},
        {"name = Bob's, b = 2,", false, "inside unquoted text"},
        {"a = [\"x\"],", false, "inside \"[\""},
        {"a = \"x\"- -\"y\",", false, "\"--\" outside"},
        {"t = {}, t = { a = b = c, },", false, "two \"=\""},  // also in a table left out as a repeated key
    };
    for (const auto& c : cases) {
        auto parsed = c.ex ? LuaTableText::ParseFromStringEx(c.text) : LuaTableText::ParseFromString(c.text);
        // Stops the test here on an unexpected success, because the next line reads error(), which
        // has meaning just for a failed outcome. The tree is printed to show what the reader made
        // of the text.
        ASSERT_FALSE(parsed.ok()) << c.text << " -> " << DumpParsed(parsed);
        EXPECT_NE(parsed.error().find(c.message), std::string::npos) << c.text << " -> " << parsed.error();
        auto async = c.ex ? LuaTableText::ParseFromStringExAsync(c.text) : LuaTableText::ParseFromStringAsync(c.text);
        // Wait() has to work whether the failure was found before a worker started or by the
        // worker itself. After it, the record must hold no partial tree and the same message as
        // the synchronous call.
        async->Wait();
        EXPECT_FALSE(async->Succeeded()) << c.text;
        EXPECT_EQ(async->Obj(), nullptr) << c.text;
        EXPECT_EQ(async->Error(), parsed.error()) << c.text;
    }
}

// The fixtures hold stored files of every kind the reader met before; they
// must read exactly as they always did.
TEST(LuaTableTextParse, StoredFilesReadAsBefore) {
    struct Case {
        const char* file;
        bool ex;
        std::string tree;
    } cases[] = {
        {"version_record.txt", true,
         "app_ver=1.0.3;res_ver=17;force_update=0;enable_update=true;is_debug=false;date=2024-05-01;"
         "cdn_url=https://cdn.example.test/game/;1=first;2=second;platform_list{dev{locale=cn_dev;isDebug=true;"
         "gate=10.0.0.1:8000;}pub{locale=en;isDebug=false;}1{note=keyless;}2{note=keylesstoo;}}channels{=google;}"
         "empty{}"},
        {"written_ex.txt", true, "ver=12;name=desk;on=true;7=seven;list{1=a;2=b;deep{x=-3;}}"},
        {"written_top.txt", false, "a=7;b=1.5;c=True;-3=x;Unknow_5{k=v;7{z=0;}}named{q=r;}"},
        {"inner_quotes.txt", true,
         "json={\"id\":12,\"tags\":[\"a\",\"b\"],\"ok\":true};said=hesaid\"yes\"twice;mixed=single\"double\"inside;"
         "path=C:\\games\\storey\\;'quotedkey'=1;"},
        {"lists.txt", true,
         "=first;name=kept;neg=-12;big=9223372036854775807;lead=007;frac=1.25;1{a=1;}2{b=2;}10{c=3;}"
         "nested{1{1{deep=yes;}}}flags{=True;}"},
    };
    for (const auto& c : cases) {
        const std::string path = std::string(STOREY_TEST_DATA_DIR) + "/tests/fixtures/lua_table_text/" + c.file;
        auto parsed = c.ex ? LuaTableText::ParseFromFileEx(path) : LuaTableText::ParseFromFile(path);
        // Values are compared as stored text. "lead=007" keeps its zeros and "big" is not turned
        // into a number, because the reader leaves values as strings; only the writer brings
        // number forms into line.
        EXPECT_EQ(DumpParsed(parsed), c.tree) << c.file;
    }
}

// Nesting depth comes from the input, so a reader that went down without a limit could exhaust the
// stack. The limit must show up as an ordinary failure.
TEST(LuaTableTextParse, DeepNestingIsRefusedNotOverflowed) {
    std::string opens(200000, '{');
    EXPECT_FALSE(LuaTableText::ParseFromString(opens).ok());
    // The added "}" gives this form its closing brace; without it the text would be refused for
    // the missing brace and the depth would go untested.
    EXPECT_FALSE(LuaTableText::ParseFromStringEx(opens + "}").ok());
    std::string nested;
    // These 300 levels are opened and closed in balance, so depth is what is left to refuse.
    // Together with the 100 levels accepted below, this places the limit between the two.
    for (int i = 0; i < 300; ++i) nested += "a={";
    EXPECT_FALSE(LuaTableText::ParseFromString(nested + std::string(300, '}')).ok());

    // The same text through the asynchronous form: a worker thread has a stack of its own, so the
    // limit must hold there too, and the failure must reach the record.
    auto async = LuaTableText::ParseFromStringAsync(opens);
    async->Wait();
    EXPECT_FALSE(async->Succeeded());

    std::string fine;
    for (int i = 0; i < 100; ++i) fine += "a={";
    fine += "v=1,";
    for (int i = 0; i < 100; ++i) fine += "},";
    EXPECT_TRUE(LuaTableText::ParseFromString(fine).ok());
}

// The write total counts stored values through the whole subtree, not tables and not repeated
// keys. Here a, b, c, d and e make 5 at the root, c, d and e make 3 at t, and d and e make 2 at u;
// the second "a=9" adds nothing.
TEST(LuaTableTextParse, CountsValuesForWriting) {
    auto parsed = LuaTableText::ParseFromString("a=1,b=2,t={c=3,u={d=4,e=5,},},a=9,");
    ASSERT_TRUE(parsed.ok());
    const auto& root = *parsed.value();
    EXPECT_EQ(root.TotalWrite(), 5.0f);
    EXPECT_EQ(root.GetTable("t")->TotalWrite(), 3.0f);
    EXPECT_EQ(root.GetTable("t")->GetTable("u")->TotalWrite(), 2.0f);
    // After a complete parse the running counter has caught up with the total, including the text
    // of the repeated key that was left out.
    EXPECT_EQ(root.CurrentPares(), root.TotalParse());
}

TEST(LuaTableTextParse, FileForms) {
    TempDir dir;
    // A missing file is not an error in the synchronous form: the outcome is ok but holds no tree.
    // The asynchronous forms return a null pointer instead of a record, so callers must test for
    // it before waiting.
    EXPECT_EQ(DumpParsed(LuaTableText::ParseFromFile(dir.File("missing.txt"))), "<none>");
    EXPECT_EQ(LuaTableText::ParseFormFileAsync(dir.File("missing.txt")), nullptr);
    EXPECT_EQ(LuaTableText::ParseFormFileExAsync(dir.File("missing.txt")), nullptr);

    const std::string path = dir.File("version.txt");
    const std::string body = "cfg = {\n  app_ver = \"1.2.3\",\n}\n";
    // The file starts with a byte order mark, while the log line below expects the size and text
    // of body alone: the mark has to be dropped before the text is logged and parsed.
    ASSERT_TRUE(base::WriteFileAtomic(path, "\xEF\xBB\xBF" + body).ok());
    engine::LogCapture log;
    EXPECT_EQ(DumpParsed(LuaTableText::ParseFromFileEx(path)), "app_ver=1.2.3;");
    EXPECT_TRUE(log.Contains(path + " ReadAllText-->[" + std::to_string(body.size()) + "][" + body + "]"));
    auto async = LuaTableText::ParseFormFileExAsync(path);
    ASSERT_TRUE(async);
    async->Wait();
    ASSERT_TRUE(async->Obj());
    EXPECT_EQ(async->Obj()->GetField("app_ver"), "1.2.3");
}

TEST(LuaTableTextFields, SetFieldAndSetTableKeepCounts) {
    auto root = LuaTableText::Create();
    auto child = LuaTableText::Create();
    EXPECT_TRUE(root->SetField("a", std::string("1")));
    EXPECT_TRUE(root->SetField("n", std::nullopt));  // a new key with none still counts
    EXPECT_EQ(root->TotalWrite(), 2.0f);
    EXPECT_TRUE(root->SetField("a", std::string("2")));
    EXPECT_EQ(root->GetField("a"), "2");
    EXPECT_EQ(root->TotalWrite(), 2.0f);
    // Setting none on a key that exists removes the entry and lowers the count, unlike none on a
    // new key, which adds one. After this step n is the one entry left.
    EXPECT_TRUE(root->SetField("a", std::nullopt));
    EXPECT_FALSE(root->GetField("a"));
    EXPECT_EQ(root->ValueKeys(), std::vector<std::string>{"n"});
    EXPECT_EQ(root->TotalWrite(), 1.0f);

    child->SetField("x", std::string("1"));
    // Attaching a table adds its values to the parent's total (n and x make 2) and sets the
    // child's link to the parent, through which later changes are passed up.
    EXPECT_TRUE(root->SetTable("c", child));
    EXPECT_EQ(child->Updater(), root);
    EXPECT_EQ(root->TotalWrite(), 2.0f);
    child->SetField("y", std::string("2"));  // reaches the parent through the link
    EXPECT_EQ(root->TotalWrite(), 3.0f);
    EXPECT_EQ((*root)["c"], child);

    EXPECT_FALSE(child->SetTable("loop", root));  // would make a cycle
    EXPECT_FALSE(root->SetTable("self", root));
    // A null table removes the entry. The total falls by the child's two values, from 3 to 1, and
    // the child's link is cleared, so later changes to it no longer touch this root's counts.
    EXPECT_TRUE(root->SetTable("c", nullptr));
    EXPECT_EQ(root->GetTable("c"), nullptr);
    EXPECT_EQ(root->TotalWrite(), 1.0f);
    EXPECT_EQ(child->Updater(), nullptr);
}

// Shows the usual written forms: whole numbers and booleans go out bare, other text is quoted,
// numeric keys stand in brackets without quotes, and nested levels are indented by four spaces.
TEST(LuaTableTextWrite, NineLineExample) {
    TempDir dir;
    auto root = LuaTableText::Create();
    root->SetField("ver", std::string("12"));
    root->SetField("name", std::string("desk"));
    root->SetField("on", std::string("true"));
    auto list = LuaTableText::Create();
    list->SetField("1", std::string("a"));
    list->SetField("2", std::string("b"));
    root->SetTable("list", list);
    const std::string path = dir.File("cfg.txt");
    ASSERT_TRUE(root->WriteToFileEx(path, "cfg").ok());
    EXPECT_EQ(ReadAll(path),
              "\xEF\xBB\xBF"
              "cfg = {\n"
              "    [\"ver\"] = 12,\n"
              "    [\"name\"] = \"desk\",\n"
              "    [\"on\"] = true,\n"
              "    [\"list\"] = {\n"
              "        [1] = \"a\",\n"
              "        [2] = \"b\",\n"
              "    },\n"
              "}\n");
    // The counter moves per value written, not per line: ver, name, on and the two list entries
    // make 5, while the header, the list's opening line and the closing braces add nothing.
    EXPECT_EQ(root->CurrentWrite(), 5.0f);
    EXPECT_EQ(DumpParsed(LuaTableText::ParseFromFileEx(path)), "ver=12;name=desk;on=true;list{1=a;2=b;}");
}

// Whole numbers are normalised on writing: "007" becomes 7 and "-0" becomes 0. "1.5" is not a
// whole number and is quoted, and "True" goes out bare with its capital letter. A text that
// depends on leading zeros therefore does not survive a write.
TEST(LuaTableTextWrite, ValueFormsAndTopLevelHeaders) {
    TempDir dir;
    auto root = LuaTableText::Create();
    root->SetField("a", std::string("007"));
    root->SetField("b", std::string("1.5"));
    root->SetField("c", std::string("True"));
    root->SetField("-3", std::string("x"));
    // An entry without a value is written as an empty string, so after reading the file back the
    // two can no longer be told apart.
    root->SetField("n", std::nullopt);
    auto five = LuaTableText::Create();
    five->SetField("k", std::string("v"));
    auto inner = LuaTableText::Create();
    inner->SetField("z", std::string("-0"));
    five->SetTable("07", inner);
    // At the top level a table is written as "name = {", where a bare number cannot stand as the
    // name; "05" becomes "Unknow_5", without its zero. The nested "07" can use the bracket form
    // and keeps its digits as [07].
    root->SetTable("05", five);
    root->SetTable("named", LuaTableText::Create());
    const std::string path = dir.File("out.txt");
    ASSERT_TRUE(root->WriteToFile(path).ok());
    EXPECT_EQ(ReadAll(path),
              "\xEF\xBB\xBF"
              "[\"a\"] = 7,\n"
              "[\"b\"] = \"1.5\",\n"
              "[\"c\"] = True,\n"
              "[-3] = \"x\",\n"
              "[\"n\"] = \"\",\n"
              "Unknow_5 = {\n"
              "    [\"k\"] = \"v\",\n"
              "    [07] = {\n"
              "        [\"z\"] = 0,\n"
              "    },\n"
              "}\n"
              "named = {\n"
              "}\n");
}

// Parses, writes and parses again. The keyless table gets the key 1 in the first parse and is
// written under that number, so the second parse finds it as a keyed entry with the same name.
TEST(LuaTableTextWrite, RoundTrip) {
    const std::string text =
        "-- version record\n"
        "ver = {\n"
        "  app_ver = \"1.0.3\", res_ver = 17, enable_update = true,\n"
        "  [\"date\"] = \"2024-05-01\",\n"
        "  platform_list = {\n"
        "    dev = { locale = \"cn_dev\", isDebug = true, },\n"
        "    [\"pub\"] = { locale = \"en\", isDebug = false, },\n"
        "    { note = \"keyless\", },\n"
        "  },\n"
        "}\n";
    auto parsed = LuaTableText::ParseFromStringEx(text);
    ASSERT_TRUE(parsed.ok());
    TempDir dir;
    const std::string path = dir.File("rt.txt");
    ASSERT_TRUE(parsed.value()->WriteToFileEx(path, "ver").ok());
    auto back = LuaTableText::ParseFromFileEx(path);
    EXPECT_EQ(DumpParsed(back), Dump(*parsed.value()));
    // The comparison above would also hold if both parses lost the same entry; the literal pins
    // down what the tree must contain.
    EXPECT_EQ(DumpParsed(back),
              "app_ver=1.0.3;res_ver=17;enable_update=true;date=2024-05-01;"
              "platform_list{dev{locale=cn_dev;isDebug=true;}pub{locale=en;isDebug=false;}1{note=keyless;}}");
}

TEST(LuaTableTextWrite, UnopenableOutputFails) {
    TempDir dir;
    auto root = LuaTableText::Create();
    root->SetField("a", std::string("1"));
    const std::string path = dir.File("no/such/folder/out.txt");
    EXPECT_FALSE(root->WriteToFile(path).ok());
    EXPECT_FALSE(root->WriteToFileEx(path, "x").ok());
    // The asynchronous write reports an output it cannot open through its record. The call still
    // returns one, so the caller can wait on it as usual.
    auto async = root->WriteToFileAsync(path);
    async->Wait();
    EXPECT_TRUE(async->IsDone());
    EXPECT_FALSE(async->Succeeded());
}

// A write that fails leaves the file it would have replaced as it was, and no
// temporary file beside it.
TEST(LuaTableTextWrite, FailedWriteLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("keep.txt");
    auto good = LuaTableText::ParseFromString("a=1,").value();
    ASSERT_TRUE(good->WriteToFile(path).ok());
    // A distinctive mode, set before any replacement, so that the check at the end can tell kept
    // permissions from those a newly made file would get.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string before = ReadAll(path);

    auto deep = LuaTableText::Create();
    auto node = deep;
    // Builds a chain of empty tables five levels deeper than kMaxDepth. The fields hold nothing
    // that is hard to write, so depth alone must make the write fail.
    for (int i = 0; i < LuaTableText::kMaxDepth + 5; ++i) {
        auto child = LuaTableText::Create();
        node->SetTable("n", child);
        node = child;
    }
    auto quotes = LuaTableText::Create();
    quotes->SetField("v", std::string("it's \"odd"));  // both quote characters, unbalanced

    struct Case {
        const char* name;
        // Every way of writing is brought to one Status, which lets the loop below check
        // synchronous and asynchronous failures alike.
        std::function<base::Status()> write;
    } cases[] = {
        {"too deep", [&] { return deep->WriteToFile(path); }},
        {"too deep, Ex", [&] { return deep->WriteToFileEx(path, "t"); }},
        {"unwritable value", [&] { return quotes->WriteToFileEx(path, "t"); }},
        {"unwritable table name", [&] { return good->WriteToFileEx(path, "a{b"); }},
        {"too deep, async", [&] {
             // The record must be waited on before Succeeded() and Error() are read; its result is
             // then turned into a Status.
             auto result = deep->WriteToFileAsync(path);
             result->Wait();
             return result->Succeeded() ? base::Ok() : base::Fail(result->Error());
         }},
    };
    for (const auto& c : cases) {
        const base::Status status = c.write();
        EXPECT_FALSE(status.ok()) << c.name;
        // Checked after each case and not once at the end, so that the case that damaged the file
        // is named.
        EXPECT_EQ(ReadAll(path), before) << c.name;
    }
    // Lists the whole folder: a temporary file left behind by one of the failed writes would
    // appear as a second name.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});

    // A successful write replaces the file and keeps its permissions.
    auto other = LuaTableText::ParseFromString("b=2,").value();
    ASSERT_TRUE(other->WriteToFile(path).ok());
    EXPECT_EQ(ReadAll(path), "\xEF\xBB\xBF[\"b\"] = 2,\n");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries and leaves the permission bits
    // to compare.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Keys and values with quotes, braces, "=", "," and "--" are written so that
// they read back unchanged.
TEST(LuaTableTextWrite, EveryParsedTextReadsBack) {
    auto root = LuaTableText::Create();
    // None of these texts contains a blank, since the reader removes blanks even inside quotes and
    // such a value could not come back unchanged. The pairs also cover an empty key, an empty
    // value, and quotes within a key.
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"eq", "x=y"},        {"braces", "{a}}"},     {"comma", "a,b"},          {"dashes", "a--b--[[c]]"},
        {"dq", "say\"hi\""},  {"odd", "1\"2"},         {"sq", "it's"},            {"a=b", "key=with="},
        {"k\"x\"y", "v"},     {"'single'", "s"},       {"", "emptykey"},          {"empty", ""},
    };
    for (const auto& [key, value] : fields) root->SetField(key, value);
    auto child = LuaTableText::Create();
    child->SetField("1", "one");
    root->SetTable("t=1,{", child);
    root->SetTable("plain", LuaTableText::Create());

    TempDir dir;
    // Both file forms are tried, because the table name "t=1,{" is nested one level down in one
    // and stands at the top level in the other, where headers are written differently.
    for (bool ex : {true, false}) {
        const std::string path = dir.File(ex ? "ex.txt" : "top.txt");
        ASSERT_TRUE((ex ? root->WriteToFileEx(path, "cfg") : root->WriteToFile(path)).ok()) << ex;
        auto back = ex ? LuaTableText::ParseFromFileEx(path) : LuaTableText::ParseFromFile(path);
        // Needed before value() is used below. The file's text is printed with the error, as the
        // cause is usually a form the writer chose.
        ASSERT_TRUE(back.ok()) << back.error() << "\n" << ReadAll(path);
        for (const auto& [key, value] : fields) {
            EXPECT_EQ(back.value()->GetField(key), value) << key << "\n" << ReadAll(path);
        }
        ASSERT_TRUE(back.value()->GetTable("t=1,{")) << ReadAll(path);
        EXPECT_EQ(back.value()->GetTable("t=1,{")->GetField("1"), "one");
        EXPECT_TRUE(back.value()->GetTable("plain"));
    }
    // Plain keys and values keep the usual forms.
    const std::string path = dir.File("ex.txt");
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("    [\"eq\"] = \"x=y\",\n"), std::string::npos) << text;
    // A value with a single double quote in it, 1"2, is wrapped in single quotes, because the
    // unpaired character would confuse a double-quoted value.
    EXPECT_NE(text.find("    [\"odd\"] = '1\"2',\n"), std::string::npos) << text;
}

// Makes a large text that also runs through comments, keyless values and repeated keys. An entry
// keeps four values: id, name, the first tag, and x. The second "t" table has the same key as the
// first and is left out, so y is read past but not stored; for i = 9 both are called t2.
std::string BigRecord(int entries) {
    std::ostringstream out;
    out << "record = {\n";
    for (int i = 0; i < entries; ++i) {
        out << "  item" << i << " = { id = " << i << ", name = \"n " << i << "\", -- c\n";
        out << "    tags = { \"a\", \"b\", }, t" << (i % 7) << " = { x = 1, }, t" << (i % 7) << " = { y = 2, },\n  },\n";
    }
    out << "}\n";
    return out.str();
}

TEST(LuaTableTextAsync, ParseCountsEveryCharacterAndMatchesSyncParse) {
    const std::string text = BigRecord(3000);  // repeated nested keys included
    auto result = LuaTableText::ParseFromStringExAsync(text);
    ASSERT_TRUE(result);
    float last = 0;
    while (!result->IsDone()) {  // polled while the worker runs
        const float current = result->Current();
        // Progress may stand still between two polls but must not go backwards, and it must not
        // pass 1 while the worker is still running.
        EXPECT_GE(current, last);
        EXPECT_LE(result->Progress(), 1.0f);
        last = current;
        std::this_thread::yield();
    }
    ASSERT_TRUE(result->Succeeded()) << result->Error();
    const std::string clean = LuaTableText::RemoveCommentsAndBlanks(text);
    // The total is the number of characters between the outer braces after stripping, with neither
    // brace counted. For "cfg={a=1,}" the braces are at 4 and 9, so 9 - 4 - 1 = 4, the length of
    // "a=1,".
    const float inner = static_cast<float>(clean.rfind('}') - clean.find('{') - 1);
    EXPECT_EQ(result->Total(), inner);
    EXPECT_EQ(result->Current(), inner);
    EXPECT_EQ(result->Progress(), 1.0f);
    ASSERT_TRUE(result->Obj());
    // The root's own counter must agree with the record, even though the text holds repeated
    // tables that are left out: skipped characters count as read.
    EXPECT_EQ(result->Obj()->CurrentPares(), inner);
    auto sync = LuaTableText::ParseFromStringEx(text);
    EXPECT_EQ(Dump(*result->Obj()), DumpParsed(sync));
}

// Both texts are empty once stripped, so there is not one character to advance the count. The
// record must still become done, and hand out an empty tree and not a null one.
TEST(LuaTableTextAsync, EmptyTextStillCompletes) {
    for (const char* text : {"", "   -- only a comment\n"}) {
        auto result = LuaTableText::ParseFromStringAsync(text);
        result->Wait();
        EXPECT_TRUE(result->Succeeded());
        ASSERT_TRUE(result->Obj());
        EXPECT_EQ(Dump(*result->Obj()), "");
    }
}

TEST(LuaTableTextAsync, DroppingTheRecordWaitsForTheWorker) {
    const std::string text = BigRecord(4000);
    for (int i = 0; i < 3; ++i) {
        auto result = LuaTableText::ParseFromStringExAsync(text);
        // Gone before the worker ends: the root's destructor joins it.
    }
    // After three dropped records a further parse must work as usual, which shows that nothing of
    // the earlier workers is left in its way.
    auto result = LuaTableText::ParseFromStringExAsync(text);
    result->Wait();
    EXPECT_NE(result->Obj(), nullptr);
}

TEST(LuaTableTextAsync, WriteMatchesSyncWriteAndCountsLines) {
    auto parsed = LuaTableText::ParseFromStringEx(BigRecord(2000));
    ASSERT_TRUE(parsed.ok());
    auto root = parsed.value();
    TempDir dir;
    ASSERT_TRUE(root->WriteToFileEx(dir.File("sync.txt"), "record").ok());
    auto first = root->WriteToFileExAsync(dir.File("async1.txt"), "record");
    auto second = root->WriteToFileExAsync(dir.File("async2.txt"), "record");  // waits for the first worker
    // No Wait() on the first record is needed: a tree runs one worker at a time, so the second
    // call returns only after the first write has ended.
    EXPECT_TRUE(first->IsDone());
    second->Wait();
    for (const auto* result : {first.get(), second.get()}) {
        EXPECT_TRUE(result->Succeeded()) << result->Error();
        // The total of a write is the tree's count of values, and the record must end exactly on
        // it for Progress() to reach 1.
        EXPECT_EQ(result->Total(), root->TotalWrite());
        EXPECT_EQ(result->Current(), result->Total());
        EXPECT_EQ(result->Progress(), 1.0f);
    }
    EXPECT_EQ(ReadAll(dir.File("async1.txt")), ReadAll(dir.File("sync.txt")));
    EXPECT_EQ(ReadAll(dir.File("async2.txt")), ReadAll(dir.File("sync.txt")));

    // A node destroyed while its write runs waits for it.
    auto doomed = LuaTableText::ParseFromStringEx(BigRecord(2000)).value();
    auto pending = doomed->WriteToFileAsync(dir.File("doomed.txt"));
    // Drops the last owner of the root while the write may still be going on. The destructor has
    // to join the worker, which reads the tree's nodes; the record outlives the tree and is
    // already done when reset() returns.
    doomed.reset();
    EXPECT_TRUE(pending->IsDone());
}

// Whoever sees a record done must find the tree free at once: a finished
// worker that has not yet dropped its claim would make changes fail at random.
// The window is short, so this runs many rounds.
TEST(LuaTableTextAsync, DoneMeansTheTreeIsFree) {
    TempDir dir;
    auto root = LuaTableText::ParseFromStringEx("cfg = { a = 1, sub = { b = 2, }, }").value();
    // The child is held as well, because a worker's claim covers the whole tree and has to be gone
    // from each node, not just from the root.
    auto child = root->GetTable("sub");
    const std::string path = dir.File("loop.txt");
    // Failures are counted and checked after the loop, so a rare race is reported as a number out
    // of 2000 rounds and not as a flood of messages.
    int busyAfterWrite = 0, busyAfterParse = 0;
    for (int i = 0; i < 2000; ++i) {
        auto write = root->WriteToFileAsync(path);
        write->Wait();
        if (root->IsBusy() || child->IsBusy() || root->Thread() == LuaTableText::WorkerState::Running)
            ++busyAfterWrite;
        auto parse = LuaTableText::ParseFromStringAsync("a=1,");
        parse->Wait();
        auto obj = parse->Obj();
        // A record that is done but gives no tree counts as a failure too; the null test must come
        // first, since IsBusy() is called through the pointer.
        if (!obj || obj->IsBusy()) ++busyAfterParse;
    }
    EXPECT_EQ(busyAfterWrite, 0);
    EXPECT_EQ(busyAfterParse, 0);
    EXPECT_TRUE(root->SetTotalWrite(7).ok());
    EXPECT_TRUE(child->SetField("c", "3"));
}

TEST(LuaTableTextAsync, ThreadState) {
    auto root = LuaTableText::Create();
    EXPECT_EQ(root->Thread(), LuaTableText::WorkerState::None);
    TempDir dir;
    root->SetField("a", "1");
    auto write = root->WriteToFileAsync(dir.File("t.txt"));
    write->Wait();
    // Waiting on the record ends the work but does not reset the state: it stays at Finished until
    // WaitForWorker() clears it back to None.
    EXPECT_EQ(root->Thread(), LuaTableText::WorkerState::Finished);
    root->WaitForWorker();
    EXPECT_EQ(root->Thread(), LuaTableText::WorkerState::None);
}

TEST(LuaTableTextFields, CounterSetters) {
    auto root = LuaTableText::ParseFromString("a=1,t={b=2,c=3,},").value();
    auto child = root->GetTable("t");
    ASSERT_EQ(root->TotalWrite(), 3.0f);

    // A setter changes the node's own field only.
    ASSERT_TRUE(child->SetTotalWrite(10).ok());
    // Unlike SetField, which passes its change up to the parent, this leaves the root's total at 3
    // although the child now says 10.
    EXPECT_EQ(child->TotalWrite(), 10.0f);
    EXPECT_EQ(root->TotalWrite(), 3.0f);
    EXPECT_TRUE(root->SetTotalParse(4).ok());
    // A negative whole number is accepted; the setters turn away values that are not whole, not
    // finite, or too large, as the loop at the end shows.
    EXPECT_TRUE(root->SetCurrentPares(-2).ok());
    EXPECT_TRUE(root->SetCurrentWrite(0).ok());
    EXPECT_EQ(root->TotalParse(), 4.0f);
    EXPECT_EQ(root->CurrentPares(), -2.0f);

    // A corrected total is what the next asynchronous write reports against.
    ASSERT_TRUE(root->SetTotalWrite(5).ok());
    TempDir dir;
    auto write = root->WriteToFileAsync(dir.File("w.txt"));
    write->Wait();
    EXPECT_TRUE(write->Succeeded());
    // The record takes the total set by hand, 5, although the tree holds three values; the write
    // itself still succeeds.
    EXPECT_EQ(write->Total(), 5.0f);

    for (double bad : {0.5, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        EXPECT_FALSE(root->SetTotalWrite(bad).ok()) << bad;
        // A refused value must leave the old total in place.
        EXPECT_EQ(root->TotalWrite(), 5.0f) << bad;
    }
}

TEST(LuaTableTextFields, ChangesRefusedWhileAWorkerOwnsTheTree) {
    // The write goes into a pipe nobody reads yet, so the worker cannot end
    // before this test lets it.
    auto root = LuaTableText::ParseFromStringEx(BigRecord(3000)).value();
    auto child = root->Table().begin()->second;
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing blocks until somebody opens it for reading, so the worker holds
    // its claim on the tree for as long as the checks below need.
    auto write = root->WriteToFileAsync(fifo);

    EXPECT_TRUE(root->IsBusy());
    EXPECT_TRUE(child->IsBusy());
    EXPECT_EQ(root->Thread(), LuaTableText::WorkerState::Running);
    // No ASSERT before the pipe is drained: returning early would leave the worker blocked.
    auto status = child->SetTotalWrite(1);
    EXPECT_FALSE(status.ok());
    if (!status.ok()) {
        EXPECT_NE(status.error().find("wait for it"), std::string::npos);
    }
    // The refused call must not have changed anything: the child holds four values, so a total of
    // 1 could come only from that call.
    EXPECT_NE(child->TotalWrite(), 1.0f);
    EXPECT_FALSE(root->SetCurrentWrite(0).ok());
    EXPECT_FALSE(write->IsDone());

    std::ifstream reader(fifo, std::ios::binary);
    // Reads until the writer closes its end. This has to come before Wait(), or the worker would
    // stay blocked on the pipe and the test on the worker.
    std::string text((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    write->Wait();
    EXPECT_TRUE(write->Succeeded()) << write->Error();
    EXPECT_GT(text.size(), 65536u);
    EXPECT_FALSE(root->IsBusy());
    EXPECT_TRUE(child->SetTotalWrite(1).ok());
}

}  // namespace

namespace {

// The same map with its entries on the heap and with the first ones held
// inline; string values, so that moving them wrongly shows under the sanitizers.
template <typename Map>
class OrderedMapTest : public ::testing::Test {};
using OrderedMaps = ::testing::Types<Common::Utils::OrderedMap<std::string, std::string>,
                                     Common::Utils::OrderedMap<std::string, std::string, 2>>;
TYPED_TEST_SUITE(OrderedMapTest, OrderedMaps);

TYPED_TEST(OrderedMapTest, KeepsOrderAndFindsPastTheLinearLimit) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "k" + std::to_string(i).
    auto Key = [](int i) {
        std::string key = "k";
        key += std::to_string(i);
        return key;
    };
    // At 25 characters or more, the values are too long for the inline buffer of the common
    // std::string implementations, so they own heap memory and a wrong move or removal can be
    // noticed.
    auto Value = [](int i) { return std::string(24, static_cast<char>('a' + i % 26)) + std::to_string(i); };
    TypeParam map;
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(map.TryAdd(Key(i), Value(i)));
    // A key that is already there is refused and keeps its value; the lookup loop below still
    // expects the first value for k7.
    EXPECT_FALSE(map.TryAdd("k7", "again"));
    // Removes 0, 3, and so on up to 39, which is 14 of the 40 entries, at the front, in the middle
    // and at the end.
    for (int i = 0; i < 40; i += 3) EXPECT_TRUE(map.Remove(Key(i)));
    // Set on a key that exists changes the value and keeps its place, while a new key goes to the
    // end. The expected order is therefore k1, k2, k4 and so on to k38, then "new": 27 keys.
    map.Set("k1", "changed");
    map.Set("new", "added");
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        if (i % 3 != 0) expected.push_back(Key(i));
    }
    expected.push_back("new");
    EXPECT_EQ(map.Keys(), expected);
    for (int i = 0; i < 40; ++i) {
        const std::string* found = map.Find(Key(i));
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr) << i;
        } else {
            ASSERT_NE(found, nullptr) << i;
            EXPECT_EQ(*found, i == 1 ? "changed" : Value(i));
        }
    }
    EXPECT_EQ(*map.Find(std::string_view("new")), "added");
    while (map.size() > 3) map.Remove(map.Keys().front());
    // Removing from the front leaves the last three. k39 is not among them because it went with
    // the multiples of three.
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"k37", "k38", "new"}));
    EXPECT_TRUE(map.Contains("k38"));
    EXPECT_FALSE(map.Contains("k39"));
}

TYPED_TEST(OrderedMapTest, CopiesAndMovesSmallAndLargeMaps) {
    // The counts lie below, at and above the two inline entries of the second map type, so copies
    // and moves are made from inline storage and from the heap.
    for (int count : {1, 2, 3, 20}) {
        TypeParam map;
        map.Reserve(static_cast<size_t>(count));
        // EmplaceNew adds without looking for the key, so this makes count entries that are all
        // called "key". The next loop removes one per call, count - 1 times, and leaves a single
        // entry.
        for (int i = 0; i < count; ++i) map.EmplaceNew(std::string_view("key") , std::string(30, 'x'));
        for (int i = 1; i < count; ++i) map.Remove("key");  // keys are all alike: keep one entry
        // Adds count more keys, "ka" onwards, so the map ends with count + 1 entries: 2, 3, 4 and
        // 21 over the four rounds.
        for (int i = 0; i < count; ++i) map.TryAdd("k" + std::string(1, static_cast<char>('a' + i)), std::to_string(i));
        const std::vector<std::string> keys = map.Keys();

        TypeParam copy = map;
        EXPECT_EQ(copy.Keys(), keys) << count;
        TypeParam moved = std::move(copy);
        EXPECT_EQ(moved.Keys(), keys) << count;
        EXPECT_TRUE(copy.empty()) << count;  // NOLINT: the moved-from map is left empty and usable
        copy.Set("again", "1");
        EXPECT_EQ(copy.size(), 1u);
        // Assigns over a map that already has entries, first by copy and then by move. The old
        // entries must be released and not mixed with the new ones, so "again" is the one key
        // left.
        moved = map;
        moved = std::move(copy);
        EXPECT_EQ(moved.Keys(), std::vector<std::string>{"again"}) << count;
        // The source of both copies must be untouched by what was done to them, so its first and
        // its long value are read once more.
        ASSERT_NE(map.Find("ka"), nullptr);
        EXPECT_EQ(*map.Find("ka"), "0");
        EXPECT_EQ(*map.Find("key"), std::string(30, 'x'));
    }
}

}  // namespace
