// HTTPManager request layer: default headers, parameter block, request
// building, routines, errors, time limits, redirects, TLS and reply decoding,
// against test servers on 127.0.0.1.
#include <rapidjson/document.h>

#include <fstream>

#include "base/Strings.h"
#include "engine/core/WallClock.h"
#include "net/AES.h"
#include "net/tests/NetTestSupport.h"

namespace {

using namespace nettest;
using ::testing::HasSubstr;
using ::testing::Not;
using Table = HTTPManager::Table;

// The fixture adds nothing of its own: the manager in http_, the engine, the HTTP client and the
// test servers used below are set up by NetTest.
class HTTPManagerTest : public NetTest {};

// Base64 cipher text of the first "v<i>" object whose cipher text holds a "+".
std::pair<std::string, std::string> JsonWithPlusInCipher() {
    // The JSON has the exact shape EncodeParams writes for a one-entry table, so its cipher text
    // can be compared with a parameter block. If 1000 tries yield no "+", the result is a pair of
    // empty strings, which callers have to rule out before they use it.
    for (int i = 0; i < 1000; ++i) {
        std::string json = R"({"k":"v)" + std::to_string(i) + R"("})";
        auto cipher = Common::Utils::AES::Encrypt(json);
        if (cipher && base::Contains(*cipher, "+")) return {json, *cipher};
    }
    return {};
}

// ---- default headers ------------------------------------------------------------

TEST_F(HTTPManagerTest, DefaultHeadersAreCapturedAtCreationAndSentInOrder) {
    // version.txt, the app identifier and the clock's offset must be in place before NewManager(),
    // because the header table is filled when the manager is created. They come back below as
    // clientv "1.2.0", resv "5", Appid "com.storey.test" and, from the eight-hour offset,
    // time-zone "GMT+8".
    std::filesystem::create_directories(streaming() / "aa");
    std::ofstream(streaming() / "aa" / "version.txt") << R"({app_ver = "1.2.0", res_ver = "5",})";
    engine_->app().identifier = "com.storey.test";
    engine::ScopedWallClock clock(engine::WallClock::Now(), std::chrono::hours(8));
    NewManager();

    std::vector<std::pair<std::string, std::string>> expected = {
        {"User-Agent", "Norvik client"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Accept-Encoding", "gzip"},
        {"requestindex", "0"},
        {"Udid", "1"},
        {"sig", "sig"},
        {"Appid", "com.storey.test"},
        {"resv", "5"},
        {"clientv", "1.2.0"},
        {"Locale", "cn"},
        {"ENABLE_ENCRYPT", "1"},
        {"time-zone", "GMT+8"},
    };
    // Comparing vectors of pairs fails on a wrong order or an extra entry, not just on a wrong
    // value.
    std::vector<std::pair<std::string, std::string>> actual(HTTPManager::HEADERS().begin(),
                                                            HTTPManager::HEADERS().end());
    EXPECT_EQ(actual, expected);

    // Every entry, the non-standard ones included, goes out as a header, in order;
    // a change to the table shows in the next request.
    HTTPManager::HEADERS().Set("Udid", "device-7");
    // The raw server hands over the request text as received, which keeps the spelling and order
    // of the header lines that are checked below.
    engine::RawHttpServer raw([](const std::string&) { return engine::RawHttpServer::Reply("ok"); });
    ResultSink sink;
    http_->SendHttpRequest(raw.Url("/h"), "GET", std::nullopt, std::nullopt, sink.Callback(), 0);
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }));
    ASSERT_FALSE(sink.request->isNetworkError()) << sink.request->error();
    ASSERT_EQ(raw.requests().size(), 1u);
    const std::string head = raw.requests()[0];
    size_t last = 0;
    for (const auto& [name, value] : expected) {
        // The line breaks at both ends force a match of the whole line, so a name cannot match
        // inside a longer name, nor a value as the start of a longer one. The expected list still
        // holds the Udid from creation, so the changed value is swapped in here.
        const std::string line =
            "\r\n" + name + ": " + (name == "Udid" ? std::string("device-7") : value) + "\r\n";
        size_t at = head.find(line);
        ASSERT_NE(at, std::string::npos) << line << " missing in\n" << head;
        // Neighbouring lines share a line break, so a match may begin where the previous one
        // ended; that is still greater than last. Further headers in between do no harm.
        EXPECT_GT(at, last) << name << " out of order";
        last = at;
    }
}

// ---- parameter block ----------------------------------------------------------------

TEST_F(HTTPManagerTest, EncodeParamsWritesOrderedStringEntriesAndEncodesPlus) {
    using Common::Utils::AES;
    // Insertion order, every value as a JSON string.
    Table params = HTTPManager::MakeTable({{"locale", "en_us"}, {"device", "android"}, {"appver", "17"}});
    auto block = http_->EncodeParams(params);
    ASSERT_TRUE(block) << block.error();
    const std::string json = R"({"locale":"en_us","device":"android","appver":"17"})";
    // This comparison relies on AES::Encrypt giving the same cipher text for the same input. A
    // random part in the encryption would break it, and the comparison with plusCipher below.
    EXPECT_EQ(*block, base::ReplaceAll(*AES::Encrypt(json), "+", "%2B"));
    // "%2B" has to become "+" again before Decrypt, because "%" is not a Base64 character.
    EXPECT_EQ(*AES::Decrypt(base::ReplaceAll(*block, "%2B", "+")), json);

    // The empty table enciphers "{}": one block, 24 Base64 characters.
    auto empty = http_->EncodeParams(Table{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(*AES::Decrypt(base::ReplaceAll(*empty, "%2B", "+")), "{}");

    // A cipher text with "+" carries "%2B" instead; "/" and "=" stay.
    auto [plusJson, plusCipher] = JsonWithPlusInCipher();
    ASSERT_FALSE(plusJson.empty());
    // The substr call cuts the bare value out of the JSON: six characters go in front, {"k":", and
    // two at the end, "}. For {"k":"v12"}, 11 characters long, substr(6, 3) leaves v12.
    auto plusBlock =
        http_->EncodeParams(HTTPManager::MakeTable({{"k", plusJson.substr(6, plusJson.size() - 8)}}));
    ASSERT_TRUE(plusBlock);
    EXPECT_EQ(*plusBlock, base::ReplaceAll(plusCipher, "+", "%2B"));
    EXPECT_THAT(*plusBlock, Not(HasSubstr("+")));
    EXPECT_EQ(std::count(plusBlock->begin(), plusBlock->end(), '/'),
              std::count(plusCipher.begin(), plusCipher.end(), '/'));
    // The JSON is at most 13 bytes, so the cipher text is a single block whose Base64 form ends in
    // "=="; the character compared here is that padding.
    EXPECT_EQ(plusBlock->back(), plusCipher.back());
}

TEST_F(HTTPManagerTest, EncodeParamsEscapesQuotesBackslashesAndControlCharacters) {
    const std::string name = "na\"me";
    // The value ends in a quote and a brace, which would close the string and the object early if
    // they were written unescaped.
    const std::string value = "a\"b\\c\nd\te\x01\"}";
    auto block = http_->EncodeParams(HTTPManager::MakeTable({{name, value}, {"plain", "x"}}));
    ASSERT_TRUE(block);
    auto json = Common::Utils::AES::Decrypt(base::ReplaceAll(*block, "%2B", "+"));
    ASSERT_TRUE(json);
    rapidjson::Document doc;
    doc.Parse(json->c_str());
    ASSERT_FALSE(doc.HasParseError()) << *json;
    ASSERT_TRUE(doc.IsObject());
    // Exactly two members show that the value did not spill over into the structure of the object.
    ASSERT_EQ(doc.MemberCount(), 2u);
    EXPECT_EQ(doc.MemberBegin()->name.GetString(), name);
    EXPECT_EQ(std::string(doc[name.c_str()].GetString(), doc[name.c_str()].GetStringLength()), value);
    EXPECT_STREQ(doc["plain"].GetString(), "x");

    // Every character that needs escaping, at every position of a word, among
    // plain and multi-byte text, comes back as it was.
    const std::string specials[] = {"\"",   "\\",  "\n", "\r", "\t", "\b", "\f", std::string(1, '\0'),
                                    "\x1f", "\x7f"};
    for (const auto& special : specials) {
        // Offsets 0 to 16 put the first special at each position of an 8-byte or 16-byte word and
        // one past it, so code that scans for escapes in blocks is tried at its edges. The second
        // special follows 12 bytes after a one-byte first one and ends the text.
        for (size_t offset = 0; offset < 17; ++offset) {
            // The run of b stands outside the literal because b is a hex digit and would be read
            // as part of the \xA9 escape.
            const std::string text =
                std::string(offset, 'a') + special + "\xC3\xA9" + std::string(9, 'b') + special;
            auto encoded = http_->EncodeParams(HTTPManager::MakeTable({{"k", text}}));
            ASSERT_TRUE(encoded);
            auto back = Common::Utils::AES::Decrypt(base::ReplaceAll(*encoded, "%2B", "+"));
            ASSERT_TRUE(back);
            rapidjson::Document d;
            d.Parse(back->c_str(), back->size());
            ASSERT_FALSE(d.HasParseError()) << *back;
            // The length is passed along because one of the specials is a NUL, at which a plain C
            // string would end.
            ASSERT_EQ(std::string(d["k"].GetString(), d["k"].GetStringLength()), text) << offset;
        }
    }
}

// ---- building requests --------------------------------------------------------------

TEST_F(HTTPManagerTest, SendGetQueryRules) {
    // The value of "data" goes into the URL as it stands, so it must already be encoded, as a
    // block from EncodeParams is. The other entries of the form are not sent by a GET.
    const Table enc = HTTPManager::MakeTable({{"ENABLE_ENCRYPT", "1"}});
    const Table plain = HTTPManager::MakeTable({{"ENABLE_ENCRYPT", "0"}});
    const Table form = HTTPManager::MakeTable({{"data", "Ab%2Bc/d=="}, {"other", "x"}});
    const Table noData = HTTPManager::MakeTable({{"other", "x"}});
    struct Case {
        const char* url;
        std::optional<Table> headers;
        std::optional<Table> form;
        const char* expected;
    };
    // ENABLE_ENCRYPT "1" gives "?data=" plus the value; "0", or no header table at all, gives "?"
    // plus the bare value. The URL stays as it was when it already has a query, when the value
    // itself holds a "?", and when there is no "data" entry or no form.
    const Case cases[] = {
        {"http://127.0.0.1:9/q", enc, form, "http://127.0.0.1:9/q?data=Ab%2Bc/d=="},
        {"http://127.0.0.1:9/q", plain, form, "http://127.0.0.1:9/q?Ab%2Bc/d=="},
        {"http://127.0.0.1:9/q", std::nullopt, form, "http://127.0.0.1:9/q?Ab%2Bc/d=="},
        {"http://127.0.0.1:9/q?code=1&type=all", enc, form, "http://127.0.0.1:9/q?code=1&type=all"},
        {"http://127.0.0.1:9/q", enc, HTTPManager::MakeTable({{"data", "a?b"}}), "http://127.0.0.1:9/q"},
        {"http://127.0.0.1:9/q", enc, noData, "http://127.0.0.1:9/q"},
        {"http://127.0.0.1:9/q", enc, std::nullopt, "http://127.0.0.1:9/q"},
    };
    for (const auto& c : cases) {
        auto request = http_->SendGet(c.url, c.headers, c.form);
        EXPECT_EQ(request->url(), c.expected);
        EXPECT_EQ(request->method(), "GET");
        // SendGet builds the request and leaves sending to the caller, so the port in these URLs
        // is not contacted.
        EXPECT_FALSE(request->isSent());
    }

    // On the wire, with the headers of the table.
    auto& server = Server();
    server.ServeBytes("/q", "ok");
    auto request = http_->SendGet(server.Url("/q"), enc, form);
    // Send starts the transfer and RunUntil drives it to its end; the reply may be read once
    // isDone() holds.
    ASSERT_TRUE(request->Send(client()));
    ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
    ASSERT_EQ(server.requestsTo("/q").size(), 1u);
    EXPECT_EQ(server.requestsTo("/q")[0].target, "/q?data=Ab%2Bc/d==");
    EXPECT_EQ(server.requestsTo("/q")[0].header("ENABLE_ENCRYPT"), "1");
    EXPECT_EQ(request->text(), "ok");
}

TEST_F(HTTPManagerTest, SendPostBodyRules) {
    const Table formType = HTTPManager::MakeTable({{"content-type", "application/x-www-form-urlencoded"}});
    const Table jsonType = HTTPManager::MakeTable({{"content-type", "application/json"}});
    struct Case {
        std::optional<Table> headers;
        std::optional<Table> form;
        std::optional<std::string> body;  // none: no body attached
    };
    // For a form body, pairs are joined with "&" and an entry whose value is "{}" is left out, so
    // {a:1, b:{}, c:x y} becomes "a=1&c=x y". In names and values "&", "#", CR and LF are
    // percent-encoded, while "=", "/", blanks and "%" stay, so a ready "%2B" is not encoded twice.
    // For a JSON body the "data" entry is the whole body. The content type must be exactly
    // "application/json" for that: with a charset added, the form rules apply.
    const Case cases[] = {
        {formType, HTTPManager::MakeTable({{"a", "1"}, {"b", "{}"}, {"c", "x y"}}), "a=1&c=x y"},
        {std::nullopt, HTTPManager::MakeTable({{"a", "1"}, {"c", "x y"}}), "a=1&c=x y"},
        {formType, HTTPManager::MakeTable({{"k&x=1", "v#frag"}, {"l", "a\r\nInjected: 1"}, {"p", "%2B/="}}),
         "k%26x=1=v%23frag&l=a%0D%0AInjected: 1&p=%2B/="},
        {jsonType, HTTPManager::MakeTable({{"other", "x"}, {"data", "BLOCK"}}), "BLOCK"},
        {jsonType, HTTPManager::MakeTable({{"other", "x"}}), std::nullopt},
        {jsonType, Table{}, std::nullopt},
        {jsonType, std::nullopt, std::nullopt},
        {HTTPManager::MakeTable({{"content-type", "application/json; charset=utf-8"}}),
         HTTPManager::MakeTable({{"data", "D"}}), "data=D"},
        {formType, HTTPManager::MakeTable({{"b", "{}"}}), std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto request = http_->SendPost("http://127.0.0.1:9/p", c.headers, c.form);
        EXPECT_EQ(request->method(), "POST") << i;
        // A refused request comes back already done, so this shows that the odd characters in the
        // forms above are encoded and not refused.
        EXPECT_FALSE(request->isDone()) << i;
        if (c.body) {
            ASSERT_TRUE(request->uploadHandler()) << i;
            EXPECT_EQ(request->uploadHandler()->data(), *c.body) << i;
        } else {
            // The message reads through the handler although it is null when the check holds;
            // gtest evaluates the streamed part only after a failure.
            EXPECT_FALSE(request->uploadHandler()) << i << ": " << request->uploadHandler()->data();
        }
    }

    // On the wire: the table's content type and the body.
    auto& server = Server();
    server.ServeStatus("/p", 200, "ok");
    // The "&" in the value travels as "%26", so the server still sees two pairs and not three.
    auto request =
        http_->SendPost(server.Url("/p"), formType, HTTPManager::MakeTable({{"a", "1"}, {"c", "x&y"}}));
    ASSERT_TRUE(request->Send(client()));
    ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
    auto seen = server.requestsTo("/p");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "a=1&c=x%26y");
    EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(HTTPManagerTest, HeadersThatCouldSplitTheRequestAreRefused) {
    auto& server = Server();
    server.ServeStatus("/x", 200, "ok");
    // The tables cover a line break in a value, one in a name, a colon in a name and a lone line
    // feed. The first also carries a valid header, which shows that one bad entry refuses the
    // whole request.
    const Table bad[] = {
        HTTPManager::MakeTable({{"X-Ok", "1"}, {"X-Bad", "v\r\nX-Injected: 1"}}),
        HTTPManager::MakeTable({{"X-Bad\r\nX-Injected", "1"}}),
        HTTPManager::MakeTable({{"X-Bad:Name", "1"}}),
        HTTPManager::MakeTable({{"X-Bad", "line\nbreak"}}),
    };
    // The vector gets its full size at once, because the pending callbacks write into the sinks
    // and growing it would move them.
    std::vector<ResultSink> sinks(std::size(bad));
    for (size_t i = 0; i < std::size(bad); ++i) {
        // A refusal is not a null pointer: SendGet returns a finished request that carries the
        // error, so callers can treat it like any other failed request.
        auto direct = http_->SendGet(server.Url("/x"), bad[i], std::nullopt);
        EXPECT_TRUE(direct->isDone()) << i;
        EXPECT_TRUE(direct->isNetworkError()) << i;
        EXPECT_THAT(direct->error(), HasSubstr("refused")) << i;
        // SendHttpRequest takes the form before the headers, the reverse of SendGet and SendPost.
        // Both are optional tables, so a swap would still compile. Odd indexes go out as GET and
        // even ones as POST, which runs both ways of building a request.
        http_->SendHttpRequest(server.Url("/x"), i % 2 ? "GET" : "POST", std::nullopt, bad[i],
                               sinks[i].Callback(), 0);
    }
    ASSERT_TRUE(
        RunUntil([&] { return std::all_of(sinks.begin(), sinks.end(), [](auto& s) { return s.done(); }); }));
    for (auto& sink : sinks) EXPECT_TRUE(sink.request->isNetworkError());
    EXPECT_EQ(server.requestCount("/x"), 0u);
}

// ---- routines and errors --------------------------------------------------------------

TEST_F(HTTPManagerTest, MethodGetIsCaseSensitiveAndErrorsReachTheCallback) {
    auto& server = Server();
    server.ServeStatus("/m", 200, "ok");
    server.ServeStatus("/missing", 404, "nope");
    server.ServeStatus("/broken", 500, "down");
    engine::LogCapture log;
    ResultSink lower, upper, missing, broken;
    // A method other than the exact text "GET" is sent as a POST, so this call accounts for the
    // POST among the two requests seen at /m.
    http_->SendHttpRequest(server.Url("/m"), "get", std::nullopt, std::nullopt, lower.Callback(), 0);
    http_->SendHttpRequest(server.Url("/m"), "GET", std::nullopt, std::nullopt, upper.Callback(), 0);
    http_->SendHttpRequest(server.Url("/missing"), "GET", std::nullopt, std::nullopt, missing.Callback(), 0);
    http_->SendHttpRequest(server.Url("/broken"), "POST", std::nullopt, std::nullopt, broken.Callback(), 0);
    EXPECT_FALSE(lower.done());  // runs as a routine
    ASSERT_TRUE(RunUntil([&] { return lower.done() && upper.done() && missing.done() && broken.done(); }));

    auto seen = server.requestsTo("/m");
    ASSERT_EQ(seen.size(), 2u);
    std::vector<std::string> methods = {seen[0].method, seen[1].method};
    // The two requests run side by side and may arrive in either order, hence the sort before
    // comparing.
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string>{"GET", "POST"}));
    EXPECT_EQ(lower.calls, 1);

    // A reply with status 404 or 500 is an HTTP error and not a network error: the exchange itself
    // worked, so the status code and the body can still be read.
    for (auto* sink : {&missing, &broken}) {
        EXPECT_TRUE(sink->request->isHttpError());
        EXPECT_FALSE(sink->request->isNetworkError());
        EXPECT_FALSE(sink->request->error().empty());
    }
    EXPECT_EQ(missing.request->responseCode(), 404);
    EXPECT_EQ(missing.request->text(), "nope");
    EXPECT_EQ(broken.request->responseCode(), 500);
    EXPECT_GE(std::count_if(log.entries().begin(), log.entries().end(),
                            [](const engine::LogEntry& e) { return e.level == engine::LogLevel::Error; }),
              2);

    struct Record {
        int code = 0;
        static void DeclareJsonFields(Common::Utils::JsonFields<Record>& f) { f.Add("code", &Record::code); }
    };
    // Decoding an HTTP error reply succeeds without a record. Its body "nope" is neither cipher
    // text nor JSON and would be a decoding error in a reply with status 200.
    auto decoded = http_->DecodeResult<Record>(missing.request);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_FALSE(decoded->has_value());
}

TEST_F(HTTPManagerTest, StalledServersAreCutOffByTheTimeoutAndTheSyncLimit) {
    auto& server = Server();
    server.Stall("/stall");
    engine::RawHttpServer silent([](const std::string&) { return std::string(); });

    ResultSink routine;
    // The last argument is the request's own timeout in seconds; 0, as in other tests, sets none.
    http_->SendHttpRequest(server.Url("/stall"), "GET", std::nullopt, std::nullopt, routine.Callback(), 1);
    // The 15 seconds are just an outer bound for the test, wide enough for a slow machine; the
    // one-second timeout is what ends the request.
    ASSERT_TRUE(RunUntil([&] { return routine.done(); }, 15s));
    EXPECT_TRUE(routine.request->isNetworkError());
    EXPECT_EQ(routine.request->timeout(), 1);

    // The sync call blocks until the request is over, so no RunUntil is needed before the checks.
    auto sync = http_->SendHttpRequestSync(silent.Url("/post"), "POST", HTTPManager::MakeTable({{"a", "1"}}),
                                           std::nullopt, 1);
    EXPECT_TRUE(sync->isDone());
    EXPECT_TRUE(sync->isNetworkError());

    // No timeout of its own: the sync-wait limit still ends the wait.
    http_->SetSyncWaitLimit(1s);
    auto unbounded = http_->SendHttpRequestSync(server.Url("/stall"), "GET", std::nullopt, std::nullopt, 0);
    EXPECT_TRUE(unbounded->isDone());
    EXPECT_TRUE(unbounded->isNetworkError());
    server.ReleaseStalled();
}

TEST_F(HTTPManagerTest, SyncRequestReturnsTheFinishedReply) {
    auto& server = Server();
    server.ServeBytes("/s", "body");
    auto request = http_->SendHttpRequestSync(server.Url("/s"), "GET", std::nullopt, std::nullopt, 5);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "body");
}

TEST_F(HTTPManagerTest, RedirectToAnotherHostDropsOurHeaders) {
    auto& server = Server();
    auto options = LocalOptions();
    // The entry lets the name other.test reach the same test server. The redirect thus changes the
    // host name while one server sees both requests.
    options.resolve = {server.ResolveEntry("other.test")};
    client().SetOptions(options);
    server.Redirect("/hop", server.UrlFor("other.test", "/land"));
    server.ServeBytes("/land", "landed");

    ResultSink sink;
    http_->SendHttpRequest(server.Url("/hop"), "GET", std::nullopt, std::nullopt, sink.Callback(), 5);
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }));
    ASSERT_FALSE(sink.request->isNetworkError()) << sink.request->error();
    EXPECT_EQ(sink.request->text(), "landed");
    ASSERT_EQ(server.requestsTo("/hop").size(), 1u);
    ASSERT_EQ(server.requestsTo("/land").size(), 1u);
    EXPECT_EQ(server.requestsTo("/hop")[0].header("sig"), "sig");
    // Both headers come from the manager's default table. sig is present on the first hop, so its
    // absence here is due to the change of host.
    EXPECT_FALSE(server.requestsTo("/land")[0].hasHeader("sig"));
    EXPECT_FALSE(server.requestsTo("/land")[0].hasHeader("Udid"));
}

TEST_F(HTTPManagerTest, HttpsVerifiesAgainstTheConfiguredCaAndNeverFallsBackToHttp) {
    auto& tls = Server({.https = true});
    auto& plain = Server();
    ASSERT_TRUE(tls.ok()) << tls.startError();
    tls.ServeBytes("/s", "secure");
    // The redirect leads from HTTPS to a plain server that would answer, so a client that followed
    // it would get "plain" and not an error.
    tls.Redirect("/down", plain.Url("/s"));
    plain.ServeBytes("/s", "plain");

    ResultSink untrusted;
    // No CA file is set yet, so the server's certificate cannot be verified and the request has to
    // fail.
    http_->Get(tls.Url("/s"), std::nullopt, untrusted.Callback());
    ASSERT_TRUE(RunUntil([&] { return untrusted.done(); }));
    EXPECT_TRUE(untrusted.request->isNetworkError());

    auto options = LocalOptions();
    // The same URL now succeeds, so the failure above was down to the missing CA and not to the
    // server.
    options.caFile = tls.caFile().string();
    client().SetOptions(options);
    ResultSink trusted, downgrade;
    http_->Get(tls.Url("/s"), std::nullopt, trusted.Callback());
    http_->Get(tls.Url("/down"), std::nullopt, downgrade.Callback());
    ASSERT_TRUE(RunUntil([&] { return trusted.done() && downgrade.done(); }));
    EXPECT_EQ(trusted.request->text(), "secure");
    EXPECT_TRUE(downgrade.request->isNetworkError());
    // The count tells a refused downgrade from one that was followed and failed later: the plain
    // server was not asked at all.
    EXPECT_EQ(plain.requestCount("/s"), 0u);
}

TEST_F(HTTPManagerTest, GzipRepliesAreInflatedAndBodiesAreCapped) {
    auto& server = Server();
    const std::string text(20000, 'z');
    server.ServeGzip("/z", text);
    server.ServeGenerated("/big", 64 * 1024);
    ResultSink zipped;
    http_->SendHttpRequest(server.Url("/z"), "GET", std::nullopt, std::nullopt, zipped.Callback(), 5);
    ASSERT_TRUE(RunUntil([&] { return zipped.done(); }));
    EXPECT_EQ(zipped.request->text(), text);

    auto options = LocalOptions();
    // The cap is set after the gzip reply has arrived, since that text of 20000 characters is
    // longer than 4096. The 65536 bytes of /big are far over it, and the request then ends as a
    // network error instead of passing off a cut body as complete.
    options.maxBodyBytes = 4096;
    client().SetOptions(options);
    ResultSink big;
    http_->SendHttpRequest(server.Url("/big"), "GET", std::nullopt, std::nullopt, big.Callback(), 5);
    ASSERT_TRUE(RunUntil([&] { return big.done(); }));
    EXPECT_TRUE(big.request->isNetworkError());
    EXPECT_LE(big.request->data().size(), 4096u);
}

// ---- reply decoding ------------------------------------------------------------------

struct ServerInfo {
    std::string address;
    std::string port;
    static void DeclareJsonFields(Common::Utils::JsonFields<ServerInfo>& f) {
        f.Add("address", &ServerInfo::address).Add("port", &ServerInfo::port);
    }
};
struct ListData {
    int code = 0;
    std::string message;
    // Being optional, data lets a caller tell a reply without the nested object from one whose
    // fields are empty.
    std::optional<ServerInfo> data;
    static void DeclareJsonFields(Common::Utils::JsonFields<ListData>& f) {
        f.Add("code", &ListData::code).Add("message", &ListData::message).Add("data", &ListData::data);
    }
};

TEST_F(HTTPManagerTest, DecodeResultDeciphersAndParsesOrFails) {
    using Common::Utils::AES;
    const std::string json = R"({"code":3,"message":"m","data":{"address":"A","port":"8080"}})";
    auto [plusJson, plusCipher] = JsonWithPlusInCipher();
    ASSERT_FALSE(plusCipher.empty());
    auto& server = Server();
    server.ServeBytes("/good", *AES::Encrypt(json));
    // A "+" that was read as a blank on the way must be turned back before Base64 decoding. The
    // trailing blanks change the cipher text but not the JSON value. /plusblank is sure to contain
    // a swapped "+", because its cipher text was picked for having one.
    server.ServeBytes("/blank", base::ReplaceAll(*AES::Encrypt(json + std::string(40, ' ')), "+", " "));
    server.ServeBytes("/plusblank", base::ReplaceAll(plusCipher, "+", " "));
    server.ServeBytes("/plain", json);
    server.ServeBytes("/badb64", "not base64!!");
    server.ServeBytes("/partial", "QUJD");  // 3 bytes: not a whole block
    server.ServeBytes("/wrongkey", *AES::Encrypt(json, std::string_view("0123456789abcdef0123456789abcdef")));
    // This one deciphers without trouble and fails at the JSON step.
    server.ServeBytes("/notjson", *AES::Encrypt("not json"));
    server.ServeBytes("/empty", "");

    std::map<std::string, HTTPManager::Request> requests;
    for (const char* path : {"/good", "/blank", "/plusblank", "/plain", "/badb64", "/partial", "/wrongkey",
                             "/notjson", "/empty"}) {
        requests[path] = engine::WebRequest::Get(server.Url(path));
        ASSERT_TRUE(requests[path]->Send(client()));
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r.second->isDone(); });
    }));

    // The result has two layers: the outer one tells whether decoding worked, the inner one
    // whether the reply held a record. Both must be checked before the record is read.
    auto good = http_->DecodeResult<ListData>(requests["/good"]);
    ASSERT_TRUE(good) << good.error();
    ASSERT_TRUE(good->has_value());
    EXPECT_EQ((*good)->code, 3);
    ASSERT_TRUE((*good)->data);
    EXPECT_EQ((*good)->data->port, "8080");

    auto blank = http_->DecodeResult<ListData>(requests["/blank"]);
    ASSERT_TRUE(blank) << blank.error();
    EXPECT_EQ((*blank)->message, "m");
    auto plusText = http_->DecodeResultText(requests["/plusblank"]);
    ASSERT_TRUE(plusText) << plusText.error();
    EXPECT_EQ(**plusText, plusJson);

    // Passing false skips deciphering and parses the body as it came.
    auto plain = http_->DecodeResult<ListData>(requests["/plain"], false);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ((*plain)->data->address, "A");

    // The bodies fail at different stages: characters outside Base64, a length that is not a whole
    // block, a foreign key, and text that is not JSON.
    for (const char* path : {"/badb64", "/partial", "/wrongkey", "/notjson"}) {
        auto bad = http_->DecodeResult<ListData>(requests[path]);
        EXPECT_FALSE(bad) << path;
    }
    EXPECT_FALSE(http_->DecodeResult<ListData>(requests["/plain"]));  // plain JSON is not cipher text

    auto empty = http_->DecodeResult<ListData>(requests["/empty"]);
    // An empty body is a valid reply without a record, not an error.
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->has_value());

    // A null request and one that was not sent give an error result, so callers need no check of
    // their own before decoding.
    EXPECT_FALSE(http_->DecodeResult<ListData>(nullptr));
    EXPECT_FALSE(
        http_->DecodeResult<ListData>(engine::WebRequest::Get(server.Url("/good"))));  // not finished
}

// ---- logging -----------------------------------------------------------------------

TEST_F(HTTPManagerTest, ParamsAndResultLinesOnlyInDebugAndBounded) {
    auto& server = Server();
    server.ServeBytes("/r", R"({"code":1})");
    auto request = engine::WebRequest::Get(server.Url("/r"));
    ASSERT_TRUE(request->Send(client()));
    ASSERT_TRUE(RunUntil([&] { return request->isDone(); }));
    // 5000 characters are more than the log limit, so the parameter line has to be cut.
    const Table form = HTTPManager::MakeTable({{"data", std::string(5000, 'd')}});

    {
        // The inner scope ends this capture before the second one starts, so the lines of the two
        // modes are looked at apart.
        engine::LogCapture log;
        http_->SetDebugLog(false);
        (void)http_->SendPost("http://127.0.0.1:9/p", std::nullopt, form);
        (void)http_->DecodeResultText(request, false);
        EXPECT_FALSE(log.Contains("params->"));
        EXPECT_FALSE(log.Contains("result->"));
    }
    engine::LogCapture log;
    http_->SetDebugLog(true);
    (void)http_->SendPost("http://127.0.0.1:9/p", std::nullopt, form);
    (void)http_->DecodeResultText(request, false);
    EXPECT_TRUE(log.Contains("Send Http Request Post url->http://127.0.0.1:9/p, params->data=ddd"));
    EXPECT_TRUE(log.Contains("result->{\"code\":1}"));
    // The 32 extra characters leave room for the "... (n bytes)" tail. The words and URL ahead of
    // the parameters take 58 characters, so the limit has to cover the whole line and not the
    // parameters alone.
    for (const auto& line : log.Lines())
        EXPECT_LE(line.size(), HTTPManager::kMaxLoggedChars + 32) << line.substr(0, 80);
}

TEST_F(HTTPManagerTest, AccessCodesNeverReachTheLog) {
    const std::string code = "4b1f7d2e-9a63-4c58-b0e1-6d2a8f3c7e95";
    engine::LogCapture log;
    auto request =
        http_->SendGet("http://127.0.0.1:9/ServerLink/server/getUrl4codeAndType?code=" + code + "&type=all",
                       HTTPManager::MakeTable({{"ENABLE_ENCRYPT", "0"}}), std::nullopt);
    EXPECT_THAT(request->url(), HasSubstr(code));  // the request itself is unchanged
    EXPECT_TRUE(
        log.Contains("Send Http Request Get "
                     "url->http://127.0.0.1:9/ServerLink/server/getUrl4codeAndType?code=****&type=all"));
    // Error texts that quote the URL are masked too.
    (void)http_->SendHttpRequestSync("ftp://127.0.0.1/x?type=all&token=" + code, "GET", std::nullopt,
                                     std::nullopt, 1);
    EXPECT_TRUE(log.Contains("token=****"));
    for (const auto& line : log.Lines()) EXPECT_THAT(line, Not(HasSubstr(code)));

    struct Case {
        const char* in;
        const char* out;
    };
    // Names are matched whole and without regard to case: "Password" is masked, "codes" is not.
    // The masked value ends at "&", "#" or a blank, and an empty value gets no stars. The last row
    // has no "?", so form bodies are covered as well as URLs.
    const Case cases[] = {
        {"u?code=1&x=2", "u?code=****&x=2"},
        {"u?x=1&Password=p#f", "u?x=1&Password=****#f"},
        {"u?codes=1&key=", "u?codes=1&key="},
        {"a=1&secret=s t", "a=1&secret=**** t"},
    };
    for (const auto& c : cases) EXPECT_EQ(HTTPManager::ForLog(c.in), c.out);
    const std::string longText(3000, 'x');
    EXPECT_EQ(HTTPManager::ForLog(longText),
              std::string(HTTPManager::kMaxLoggedChars, 'x') + "... (3000 bytes)");
    // A cut never splits a character.
    std::string utf8 = std::string(HTTPManager::kMaxLoggedChars - 1, 'x') + "\xC3\xA9" + "tail";
    // The two-byte character starts on the last allowed byte, so a cut at the limit would keep
    // half of it. It is dropped whole, and the first dot of the tail takes its place.
    EXPECT_EQ(HTTPManager::ForLog(utf8).substr(0, HTTPManager::kMaxLoggedChars),
              std::string(HTTPManager::kMaxLoggedChars - 1, 'x') + ".");
}

// ---- streaming text ------------------------------------------------------------------

TEST_F(HTTPManagerTest, StreamingTextComesOnlyFromStreamingAssetsOrHttp) {
    std::filesystem::create_directories(streaming() / "texts");
    std::ofstream(streaming() / "texts" / "a.txt") << "h\xC3\xA9llo";
    std::ofstream(persistent() / "secret.txt") << "outside";
    auto& server = Server();
    server.ServeBytes("/t.txt", "remote text");
    server.ServeStatus("/gone", 404, "error page");
    server.Stall("/stall");
    // LoadStreamingTextAsset waits for remote text, so without this limit the /stall case would
    // hold up the test.
    http_->SetSyncWaitLimit(1s);

    const std::string inside = (streaming() / "texts" / "a.txt").string();
    struct Case {
        std::string path;
        std::string text;
    };
    // A path is judged by where it leads: ".." is fine as long as the result stays inside the
    // streaming directory. Refused paths, missing files, HTTP errors and timeouts all give an
    // empty string, so a caller cannot tell them apart. The body of the 404 page is not returned
    // as text.
    const Case cases[] = {
        {"texts/a.txt", "h\xC3\xA9llo"},
        {inside, "h\xC3\xA9llo"},
        {"file://" + inside, "h\xC3\xA9llo"},
        {"texts/../texts/a.txt", "h\xC3\xA9llo"},
        {"../secret.txt", ""},
        {(persistent() / "secret.txt").string(), ""},
        {(streaming() / ".." / "x" / "secret.txt").string(), ""},
        {"file://" + (persistent() / "secret.txt").string(), ""},
        {"ftp://127.0.0.1/t.txt", ""},
        {"texts/missing.txt", ""},
        {server.Url("/t.txt"), "remote text"},
        {server.Url("/gone"), ""},
        {server.Url("/stall"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(http_->LoadStreamingTextAsset(c.path), c.text) << c.path;
    server.ReleaseStalled();
}

}  // namespace
