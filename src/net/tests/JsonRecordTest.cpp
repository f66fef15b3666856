/*
 * Checks how ParseJsonRecord turns JSON text into a struct that lists its fields in
 * DeclareJsonFields. The result separates three outcomes: an error, success without a record, and
 * a record. Members that are missing or do not fit leave the struct's defaults alone, so the tests
 * compare against defaults chosen to stand out.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/JsonRecord.h"

namespace {

using Common::Utils::JsonFields;
using Common::Utils::ParseJsonRecord;

struct Server {
    std::string address;
    std::string port;
    static void DeclareJsonFields(JsonFields<Server>& f) {
        f.Add("address", &Server::address).Add("port", &Server::port);
    }
};

// The defaults differ from zero and empty where possible, so a field that was left alone can be
// told from one that was reset.
struct Reply {
    int code = -1;
    std::string message = "unset";
    std::optional<std::string> data;
    std::optional<Server> server;
    std::vector<int> list;
    double ratio = 0.5;
    bool flag = false;
    uint8_t small = 7;
    static void DeclareJsonFields(JsonFields<Reply>& f) {
        f.Add("code", &Reply::code)
            .Add("message", &Reply::message)
            .Add("data", &Reply::data)
            .Add("server", &Reply::server)
            .Add("list", &Reply::list)
            .Add("ratio", &Reply::ratio)
            .Add("flag", &Reply::flag)
            .Add("small", &Reply::small);
    }
};

TEST(JsonRecordTest, FieldsAreMatchedByExactName) {
    // "Message" differs from the declared name in case alone and must not be taken; "extra" and
    // "x" have no field and are ignored.
    auto r = ParseJsonRecord<Reply>(
        R"({"code":200,"Message":"ignored","message":"ok","data":"{\"a\":1}","server":{"address":"A","port":"8080","x":1},)"
        R"("list":[1,"two",3],"ratio":2,"flag":true,"small":9,"extra":[1,2]})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->has_value());
    const Reply& reply = **r;
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.message, "ok");
    EXPECT_EQ(reply.data, std::optional<std::string>(R"({"a":1})"));
    ASSERT_TRUE(reply.server);
    EXPECT_EQ(reply.server->address, "A");
    EXPECT_EQ(reply.server->port, "8080");
    EXPECT_EQ(reply.list, (std::vector<int>{1, 3}));  // the element that is not a number is skipped
    EXPECT_DOUBLE_EQ(reply.ratio, 2.0);
    EXPECT_TRUE(reply.flag);
    EXPECT_EQ(reply.small, 9);
}

TEST(JsonRecordTest, MissingNullAndMistypedMembersKeepDefaults) {
    auto r = ParseJsonRecord<Reply>(
        R"({"code":"200","message":null,"data":null,"server":"x","small":300,"flag":1})");
    ASSERT_TRUE(r) << r.error();
    ASSERT_TRUE(r->has_value());
    const Reply& reply = **r;
    EXPECT_EQ(reply.code, -1);
    EXPECT_EQ(reply.message, "unset");
    EXPECT_FALSE(reply.data);
    EXPECT_FALSE(reply.server);
    EXPECT_EQ(reply.small, 7);  // 300 does not fit
    EXPECT_FALSE(reply.flag);
    EXPECT_DOUBLE_EQ(reply.ratio, 0.5);
}

TEST(JsonRecordTest, NoRecordAndErrors) {
    struct Case {
        const char* text;
        bool ok;
        bool record;
    };
    // Blank text and null are successes without a record, while {} yields a record of defaults. A
    // leading byte order mark is skipped. Cut-off text, trailing text and a top level that is not
    // an object are errors.
    const Case cases[] = {
        {"", true, false},
        {"  \n", true, false},
        {"null", true, false},
        {"\xEF\xBB\xBF{\"code\":1}", true, true},
        {"{}", true, true},
        {"{\"code\":1", false, false},
        {"{\"code\":1} trailing", false, false},
        {"[1,2]", false, false},
        {"42", false, false},
        {"not json", false, false},
    };
    for (const auto& c : cases) {
        auto r = ParseJsonRecord<Reply>(c.text);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        if (r && c.ok) {
            EXPECT_EQ(r->has_value(), c.record) << c.text;
        }
    }
}

TEST(JsonRecordTest, DeepNestingIsAnErrorOrIgnoredNeverACrash) {
    // A parser that called itself for each of the 200000 brackets could exhaust the stack. The
    // text is valid JSON, but an array does not fit server, which therefore stays empty.
    std::string deep = "{\"server\":";
    for (int i = 0; i < 200000; ++i) deep += '[';
    for (int i = 0; i < 200000; ++i) deep += ']';
    deep += '}';
    auto r = ParseJsonRecord<Reply>(deep);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE((*r)->server);
}

}  // namespace
