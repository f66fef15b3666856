/*
 * Checks how requests behave from set-up to outcome against local servers: methods, headers,
 * uploads, limits, timeouts, aborts, redirects and TLS. A test registers a route, builds a request
 * and hands it to a client with Send; results then become visible as the client is polled by
 * RunFrames or as Wait blocks. Outcomes fall into success, HTTP errors, where a reply came with a
 * failing status, and network errors, which also cover refused, aborted, truncated and oversized
 * transfers. The redirect tests reuse the basic fixture, while the TLS tests run an https and a
 * plain server and build their own clients, since trust is set per client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/Hash.h"
#include "base/Strings.h"
#include "base/testing/TempDir.h"
#include "engine/core/BuildSettings.h"
#include "engine/web/tests/WebTestSupport.h"

namespace engine {
namespace {

using namespace webtest;

// The client is declared after the server and so destroyed before it, which ends requests still in
// flight while their server is alive.
class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.startError(); }

    TestHttpServer server;
    WebClient client{LocalOptions()};
};

TEST_F(WebRequestTest, GetReadsCodeBodyHeadersAndProgress) {
    server.ServeBytes("/hello", "hello world", "application/x-test");
    auto req = WebRequest::Get(server.Url("/hello"));
    ASSERT_TRUE(req->Send(client));
    EXPECT_FALSE(req->isDone());  // nothing is published before the first Poll
    ASSERT_TRUE(RunFrames(client, req));

    EXPECT_EQ(req->result(), WebResult::Success);
    EXPECT_FALSE(req->isNetworkError());
    EXPECT_FALSE(req->isHttpError());
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(req->text(), "hello world");
    // The two lookups differ in letter case from the usual spelling of the names: header names are
    // matched without regard to case.
    EXPECT_EQ(req->GetResponseHeader("content-type"), "application/x-test");
    EXPECT_EQ(req->GetResponseHeader("CONTENT-LENGTH"), "11");
    EXPECT_EQ(req->downloadedBytes(), 11u);
    EXPECT_FLOAT_EQ(req->downloadProgress(), 1.0f);
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST_F(WebRequestTest, HeadGetsHeadersWithoutBody) {
    server.ServeBytes("/file", std::string(5000, 'x'));
    auto req = WebRequest::Head(server.Url("/file"));
    ASSERT_TRUE(req->Send(client));
    // Wait blocks until the request is done, so no frames have to be run by the test.
    ASSERT_TRUE(req->Wait(20s));
    EXPECT_EQ(req->responseCode(), 200);
    // A HEAD reply announces the length a GET would have, so 5000 here goes together with an empty
    // text.
    EXPECT_EQ(req->GetResponseHeader("Content-Length"), "5000");
    EXPECT_TRUE(req->text().empty());
    ASSERT_EQ(server.requestsTo("/file").size(), 1u);
    EXPECT_EQ(server.requestsTo("/file")[0].method, "HEAD");
}

TEST_F(WebRequestTest, RawUploadBodyAndContentType) {
    // Sends the body back unchanged, so text() shows exactly which bytes were uploaded.
    server.server().Post("/echo", [](const httplib::Request& r, httplib::Response& res) { res.set_content(r.body, "text/plain"); });
    struct Case {
        const char* uploadType;
        const char* header;  // "Content-Type" request header, or null
        const char* expected;  // Content-Type the server sees, or null for none
    };
    // The last row shows the precedence: a Content-Type set as a request header wins over the type
    // that came with the upload.
    const Case cases[] = {
        {"", nullptr, nullptr},  // no type of its own: none sent (not a made-up form type)
        {"application/json", nullptr, "application/json"},
        {"application/json", "application/x-www-form-urlencoded", "application/x-www-form-urlencoded"},
    };
    for (const auto& c : cases) {
        auto req = WebRequest::Post(server.Url("/echo"), "a=1&b=two words", c.uploadType);
        if (c.header) {
            ASSERT_TRUE(req->SetRequestHeader("Content-Type", c.header));
        }
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->text(), "a=1&b=two words");
        // The body is 15 bytes long with its space intact: a raw upload is not URL-encoded.
        EXPECT_EQ(req->uploadedBytes(), 15u);
        EXPECT_FLOAT_EQ(req->uploadProgress(), 1.0f);
        // The rows share one route, so the newest recorded request belongs to the current row.
        auto seen = server.requestsTo("/echo").back();
        // Presence is checked apart from the value, because a header sent empty is not the same as
        // no header.
        EXPECT_EQ(seen.hasHeader("Content-Type"), c.expected != nullptr) << c.uploadType;
        if (c.expected) {
            EXPECT_EQ(seen.header("Content-Type"), c.expected);
        }
        // An Expect header would ask the server for an interim answer before the body is sent,
        // which can cost an extra round trip.
        EXPECT_FALSE(seen.hasHeader("Expect"));
    }
}

TEST_F(WebRequestTest, MethodsReachTheServerAsGiven) {
    // The raw server keeps the request text as it came over the wire, so the request line can be
    // compared byte by byte, even for a method such as PURGE.
    RawHttpServer raw([](const std::string&) { return RawHttpServer::Reply("ok"); });
    ASSERT_TRUE(raw.ok());
    struct Case {
        const char* method;
        const char* body;
    };
    // A null body attaches no upload handler, while "" attaches an empty one.
    const Case cases[] = {{"GET", nullptr}, {"POST", ""}, {"PUT", "data"}, {"DELETE", nullptr}, {"PURGE", nullptr}};
    for (const auto& c : cases) {
        auto req = WebRequest::Create(raw.Url("/m"), c.method);
        // The request comes from Create, so the buffer that text() reads from is attached by hand.
        req->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>());
        if (c.body) req->SetUploadHandler(UploadHandler(c.body));
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->text(), "ok") << c.method;
        std::string head = raw.requests().back();
        EXPECT_TRUE(base::StartsWith(head, std::string(c.method) + " /m HTTP/1.1\r\n")) << head;
        if (c.body) {
            // The empty POST must still announce "content-length: 0". The head is lowered first
            // because the case of header names carries no meaning.
            EXPECT_TRUE(base::Contains(base::ToLower(head), "content-length: " + std::to_string(strlen(c.body)))) << head;
            // The body follows the blank line directly and nothing comes after it.
            EXPECT_TRUE(base::EndsWith(head, std::string("\r\n\r\n") + c.body));
        }
    }
}

TEST_F(WebRequestTest, MethodThatIsNotATokenIsRefused) {
    // Spaces and line breaks are not allowed in an HTTP method; written out as given, this one
    // would form a request line and a header of its own. Create accepts the text, Send refuses it,
    // and the request is then done without a Poll.
    auto req = WebRequest::Create(server.Url("/x"), "GET /other HTTP/1.1\r\nX-Evil: 1\r\n");
    EXPECT_FALSE(req->Send(client));
    EXPECT_TRUE(req->isDone());
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_FALSE(req->SetMethod("BAD METHOD"));
}

TEST_F(WebRequestTest, HeadersArriveInOrderAndCannotBeSmuggled) {
    RawHttpServer raw([](const std::string&) { return RawHttpServer::Reply("ok"); });
    ASSERT_TRUE(raw.ok());
    auto req = WebRequest::Get(raw.Url("/h"));
    ASSERT_TRUE(req->SetRequestHeader("User-Agent", "Norvik client"));
    ASSERT_TRUE(req->SetRequestHeader("zeta", "1"));
    ASSERT_TRUE(req->SetRequestHeader("Alpha", "2"));
    ASSERT_TRUE(req->SetRequestHeader("requestindex", "0"));
    ASSERT_TRUE(req->SetRequestHeader("ZETA", "3"));  // replaces in place
    ASSERT_TRUE(req->SetRequestHeader("Empty", ""));
    // A line break in a value would end the header and start another one, so the call is refused
    // and nothing is stored.
    EXPECT_FALSE(req->SetRequestHeader("X-Bad", "v\r\nX-Injected: yes"));
    EXPECT_FALSE(req->SetRequestHeader("Bad Name", "v"));
    EXPECT_FALSE(req->SetRequestHeader("", "v"));
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    ASSERT_EQ(req->text(), "ok");

    std::string head = raw.requests().back();
    // The patterns include the line breaks on both sides, so they match whole header lines with
    // exact spelling and value.
    size_t ua = head.find("\r\nUser-Agent: Norvik client\r\n");
    // The name keeps the spelling and place of the first call, "zeta", and takes the value of the
    // later "ZETA" call.
    size_t zeta = head.find("\r\nzeta: 3\r\n");
    size_t alpha = head.find("\r\nAlpha: 2\r\n");
    size_t index = head.find("\r\nrequestindex: 0\r\n");
    // Matched only up to the colon, so the check does not depend on whether a space follows it.
    // What matters is that a header with an empty value is sent at all.
    size_t empty = head.find("\r\nEmpty:");
    ASSERT_NE(ua, std::string::npos) << head;
    ASSERT_NE(zeta, std::string::npos) << head;
    ASSERT_NE(alpha, std::string::npos) << head;
    ASSERT_NE(index, std::string::npos) << head;
    ASSERT_NE(empty, std::string::npos) << head;
    // Offsets in the request text stand in for the order on the wire, which must be the order in
    // which the headers were first set.
    EXPECT_LT(ua, zeta);
    EXPECT_LT(zeta, alpha);
    EXPECT_LT(alpha, index);
    EXPECT_LT(index, empty);
    EXPECT_FALSE(base::Contains(head, "X-Injected"));
    EXPECT_FALSE(base::Contains(head, "X-Bad"));
}

TEST_F(WebRequestTest, SetUpIsFrozenOnceSent) {
    server.ServeBytes("/a", "a");
    auto req = WebRequest::Get(server.Url("/a"));
    ASSERT_TRUE(req->Send(client));
    // Once Send has succeeded, changes to headers and URL are turned down, so the transfer works
    // with settings that no longer move.
    EXPECT_FALSE(req->SetRequestHeader("Late", "1"));
    EXPECT_FALSE(req->SetUrl(server.Url("/b")));
    EXPECT_FALSE(req->Send(client));  // twice
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->text(), "a");
    // A single recorded request shows that the second Send was refused without reaching the
    // server.
    EXPECT_EQ(server.requestCount("/a"), 1u);
}

TEST_F(WebRequestTest, MultipartFormArrivesFieldByField) {
    server.server().Post("/form", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    // 3014 bytes chosen to trip up text handling: line breaks, 3000 NUL bytes and a tail that
    // begins with two dashes, as a part delimiter does. The content must come through unchanged.
    std::string picture = "\x89PNG\r\n\x1a\n" + std::string(3000, '\0') + "--tail";
    auto req = WebRequest::PostForm(server.Url("/form"),
                                    {MultipartFormSection::File("picture", picture, "avatar.png", "image/png"),
                                     MultipartFormSection::Data("user_id", "u-42"),
                                     MultipartFormSection::Data("server", "s 7 & more")});
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    ASSERT_EQ(req->text(), "ok");

    auto seen = server.requestsTo("/form").back();
    // Only the start is compared, since the boundary after it is picked by the sender.
    EXPECT_TRUE(base::StartsWith(seen.header("Content-Type"), "multipart/form-data; boundary="));
    // Counted before the parts go into the map, which would silently merge two parts of the same
    // name.
    ASSERT_EQ(seen.parts.size(), 3u);
    std::map<std::string, RecordedPart> parts;
    // Looking parts up by name keeps the checks independent of their order. A name that did not
    // arrive yields an empty part, which then fails the content check.
    for (const auto& p : seen.parts) parts[p.name] = p;
    EXPECT_EQ(parts["picture"].content, picture);
    EXPECT_EQ(parts["picture"].fileName, "avatar.png");
    EXPECT_EQ(parts["picture"].contentType, "image/png");
    EXPECT_EQ(parts["user_id"].content, "u-42");
    EXPECT_EQ(parts["user_id"].fileName, "");
    EXPECT_EQ(parts["server"].content, "s 7 & more");
}

TEST_F(WebRequestTest, HttpErrorStatusesSetTheHttpErrorFlag) {
    server.ServeStatus("/missing", 404, "no such thing");
    server.ServeStatus("/broken", 500, "boom");
    server.ServeStatus("/created", 201, "made");
    struct Case {
        const char* path;
        long code;
        bool httpError;
        const char* body;
    };
    // An error status is still a complete reply: the body stays readable and the network flag
    // stays clear. The 201 row shows that success is not limited to 200.
    const Case cases[] = {{"/missing", 404, true, "no such thing"}, {"/broken", 500, true, "boom"}, {"/created", 201, false, "made"}};
    for (const auto& c : cases) {
        auto req = WebRequest::Get(server.Url(c.path));
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->responseCode(), c.code);
        EXPECT_EQ(req->isHttpError(), c.httpError) << c.path;
        EXPECT_FALSE(req->isNetworkError());
        EXPECT_EQ(req->result(), c.httpError ? WebResult::ProtocolError : WebResult::Success);
        EXPECT_EQ(req->text(), c.body);
        if (c.httpError) {
            // The error text contains the status code, for example 404.
            EXPECT_TRUE(base::Contains(req->error(), std::to_string(c.code))) << req->error();
        }
    }
}

TEST_F(WebRequestTest, StalledServerHitsTheTimeout) {
    server.Stall("/stall");
    auto req = WebRequest::Get(server.Url("/stall"));
    req->SetTimeout(1);
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_EQ(req->result(), WebResult::ConnectionError);
    // No reply head came before the limit, so there is no status to report and the code stays 0.
    EXPECT_EQ(req->responseCode(), 0);
    // Either wording is accepted, in any letter case.
    EXPECT_TRUE(base::Contains(base::ToLower(req->error()), "timeout") || base::Contains(base::ToLower(req->error()), "timed out"))
        << req->error();
}

TEST_F(WebRequestTest, WaitGivesUpAtItsLimitAndResumesLater) {
    server.Stall("/stall");
    auto req = WebRequest::Get(server.Url("/stall"));
    ASSERT_TRUE(req->Send(client));
    // Running out of time here does not abort anything: the request stays in flight and can be
    // waited for again.
    EXPECT_FALSE(req->Wait(50ms));
    EXPECT_FALSE(req->isDone());
    server.ReleaseStalled();
    // Wait reports that the request is done, not that it went well: it returns true although the
    // released route answers 503.
    EXPECT_TRUE(req->Wait(20s));
    EXPECT_EQ(req->responseCode(), 503);
}

TEST_F(WebRequestTest, ConnectionRefusedIsANetworkError) {
    RefusingPort port;
    auto req = WebRequest::Get(port.Url("/x"));
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_FALSE(req->isHttpError());
    // No head arrived, so the code is 0 and the failure counts as a network error, not an HTTP
    // error.
    EXPECT_EQ(req->responseCode(), 0);
    EXPECT_FALSE(req->error().empty());
}

TEST_F(WebRequestTest, OnlyHttpAndHttpsAreSent) {
    // The last entry has no scheme at all and is refused like the foreign ones. The refusal
    // happens inside Send, so the request is done without a single Poll.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x"}) {
        auto req = WebRequest::Get(url);
        EXPECT_FALSE(req->Send(client)) << url;
        EXPECT_TRUE(req->isDone());
        EXPECT_TRUE(req->isNetworkError());
        EXPECT_TRUE(req->text().empty());
    }
}

TEST_F(WebRequestTest, GzipReplyIsInflated) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of a compressible reply\n";
    server.ServeGzip("/gz", text);
    auto req = WebRequest::Get(server.Url("/gz"));
    ASSERT_TRUE(req->SetRequestHeader("Accept-Encoding", "gzip"));  // as the game's default headers do
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    // The header still says gzip although text() is already inflated, so callers must not use it
    // to decide whether to decompress.
    EXPECT_EQ(req->GetResponseHeader("Content-Encoding"), "gzip");
    EXPECT_EQ(req->text(), text);
}

TEST_F(WebRequestTest, ContentLengthIsReadableBeforeDone) {
    Gate gate;
    // The reply announces 200000 bytes and is held after a first part, which keeps the request
    // between head and completion for the checks below.
    ServeGated(server, "/slow", 200000, 1000, gate);
    auto req = WebRequest::Get(server.Url("/slow"));
    ASSERT_TRUE(req->Send(client));
    // The head is published by polling as soon as it is in, ahead of the body.
    ASSERT_TRUE(RunFramesUntil(client, [&] { return req->GetResponseHeader("Content-Length").has_value(); }));
    EXPECT_FALSE(req->isDone());
    EXPECT_EQ(req->GetResponseHeader("Content-Length"), "200000");
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_TRUE(req->text().empty());  // the body is read once done
    // Without this the rest of the body stays held and the request cannot finish.
    gate.Open();
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->text(), TestHttpServer::GeneratedBytes(0, 200000));
}

TEST_F(WebRequestTest, InMemoryBodyIsCappedBySetting) {
    server.ServeGenerated("/big", 300000);
    server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // A chunked reply carries no Content-Length, so the cap can only be noticed by counting
        // what arrives. The provider offers 30 chunks of 10000 bytes, and the eleventh goes past
        // the cap of 100000.
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 300000) {
                sink.done();
                return true;
            }
            std::string chunk = TestHttpServer::GeneratedBytes(offset, 10000);
            return sink.write(chunk.data(), chunk.size());
        });
    });
    auto options = LocalOptions();
    options.maxBodyBytes = 100000;
    client.SetOptions(options);
    for (const char* path : {"/big", "/chunked"}) {  // announced length and unannounced length
        auto req = WebRequest::Get(server.Url(path));
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_TRUE(req->isNetworkError()) << path;
        EXPECT_EQ(req->result(), WebResult::DataProcessingError) << path;
        // The message names the limit that was hit, which tells the reader which setting to look
        // at.
        EXPECT_TRUE(base::Contains(req->error(), "100000")) << req->error();
        // Whatever part is kept in memory must not exceed the cap.
        EXPECT_LE(req->data().size(), 100000u);
    }
}

// A request's own limit wins over the client's when it is the smaller one, for any
// handler; the client's stays when the request's is larger.
TEST_F(WebRequestTest, ARequestsOwnBodyLimitCapsItsReply) {
    server.ServeGenerated("/big", 300000);
    auto small = WebRequest::Get(server.Url("/big"));
    small->SetMaxBodyBytes(1000);
    auto file = WebRequest::Create(server.Url("/big"));
    base::testing::TempDir dir;
    const auto target = dir.path() / "limit.bin";
    // ReplaceOnSuccess keeps the target untouched until a reply succeeds, so a refused reply must
    // leave no limit.bin behind.
    file->SetDownloadHandler(std::make_shared<DownloadHandlerFile>(target, DownloadHandlerFile::Mode::ReplaceOnSuccess));
    file->SetMaxBodyBytes(1000);
    auto options = LocalOptions();
    options.maxBodyBytes = 100000;
    // The options are set after small and file were built but before they are sent, so a client
    // limit need not be in place when a request is created.
    client.SetOptions(options);
    auto larger = WebRequest::Get(server.Url("/big"));
    // 1 GiB is well above the client's 100000, so the effective limit is the smaller value,
    // 100000. For the other two it is 1000.
    larger->SetMaxBodyBytes(1ull << 30);
    for (const auto& req : {small, file, larger}) {
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->result(), WebResult::DataProcessingError);
    }
    // The word "bytes" matters in this pattern: "1000" alone would also match a message that names
    // 100000.
    EXPECT_TRUE(base::Contains(small->error(), "1000 bytes")) << small->error();
    EXPECT_TRUE(base::Contains(larger->error(), "100000")) << larger->error();
    EXPECT_FALSE(std::filesystem::exists(target));  // nothing of the refused reply stays
}

// A reply counts as arrived only whole: a peer that announces more than it sends and
// closes, or stalls after the head, ends the request with a network error, whatever
// the status code said.
TEST_F(WebRequestTest, AReplyCutShortIsANetworkErrorDespiteIts200) {
    // Announces 1000 bytes, sends 100 and closes the connection.
    RawHttpServer cut([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n") +
               std::string(100, 'x');
    });
    ASSERT_TRUE(cut.ok());
    // 10 of 1000 bytes, then nothing until the test lets go.
    auto release = std::make_shared<std::atomic<bool>>(false);
    server.server().Get("/stall-after-head", [release](const httplib::Request&, httplib::Response& res) {
        // The first call writes 10 bytes. Later calls sleep 20 ms and return true without writing,
        // so the server keeps asking and the connection stays open; returning false ends the
        // reply.
        res.set_content_provider(1000, "text/plain", [release](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("0123456789", 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return !release->load();
        });
    });
    // The destructor sets the flag on any way out of the test, including an early return from a
    // failed ASSERT, so the provider does not go on looping.
    struct Release {
        std::shared_ptr<std::atomic<bool>> flag;
        ~Release() { *flag = true; }
    } letGo{release};
    auto cutShort = WebRequest::Get(cut.Url("/cut"));
    auto stalled = WebRequest::Get(server.Url("/stall-after-head"));
    // Needed only for the stalled reply, whose connection stays open. The cut one ends when its
    // peer closes.
    stalled->SetTimeout(1);
    for (const auto& req : {cutShort, stalled}) {
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        // The head did arrive, so the code is 200 although the body is incomplete. Callers have to
        // check the result and cannot go by the code alone.
        EXPECT_EQ(req->responseCode(), 200);
        EXPECT_TRUE(req->isNetworkError()) << req->error();
        EXPECT_FALSE(req->isHttpError());
    }
}

TEST_F(WebRequestTest, ManyRequestsInFlightAtOnce) {
    constexpr int kCount = 64;
    // Bodies differ per route, so a reply delivered to the wrong request would show up.
    for (int i = 0; i < kCount; ++i) server.ServeBytes("/r" + std::to_string(i), "body-" + std::to_string(i));
    std::vector<std::shared_ptr<WebRequest>> requests;
    for (int i = 0; i < kCount; ++i) {
        requests.push_back(WebRequest::Get(server.Url("/r" + std::to_string(i))));
        ASSERT_TRUE(requests.back()->Send(client));
    }
    // One polling loop drives the 64 requests together and stops only when the last is done, in
    // whatever order they finish.
    ASSERT_TRUE(RunFramesUntil(client, [&] {
        return std::all_of(requests.begin(), requests.end(), [](const auto& r) { return r->isDone(); });
    }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(requests[i]->result(), WebResult::Success) << i << " " << requests[i]->error();
        EXPECT_EQ(requests[i]->text(), "body-" + std::to_string(i));
    }
    EXPECT_EQ(client.activeCount(), 0u);
}

TEST_F(WebRequestTest, ConnectionsAreReused) {
    server.ServeBytes("/a", "a");
    for (int i = 0; i < 3; ++i) {
        auto req = WebRequest::Get(server.Url("/a"));
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        ASSERT_EQ(req->text(), "a");
    }
    auto seen = server.requestsTo("/a");
    ASSERT_EQ(seen.size(), 3u);
    // The remote port belongs to the client's end of the connection, so equal ports mean the same
    // connection was used. Each request finishes before the next is sent, which leaves the
    // connection free to be taken again.
    EXPECT_EQ(seen[0].remotePort, seen[1].remotePort);
    EXPECT_EQ(seen[1].remotePort, seen[2].remotePort);
}

TEST_F(WebRequestTest, AbortEndsTheRequestAsANetworkError) {
    auto unsent = WebRequest::Get(server.Url("/never"));
    // Nothing is in flight yet, so the request is done at once, without a client or a Poll.
    unsent->Abort();
    EXPECT_TRUE(unsent->isDone());
    EXPECT_TRUE(unsent->isNetworkError());
    EXPECT_EQ(unsent->error(), "Request aborted");

    server.Stall("/stall");
    auto req = WebRequest::Get(server.Url("/stall"));
    ASSERT_TRUE(req->Send(client));
    // The predicate never becomes true, so this simply runs frames for 100 ms. The false it
    // returns is expected and ignored.
    RunFramesUntil(client, [] { return false; }, 100ms);  // let it connect and hang
    EXPECT_FALSE(req->isDone());
    req->Abort();
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_TRUE(req->isNetworkError());
    EXPECT_EQ(req->error(), "Request aborted");
    req->Abort();  // no-op once done
    EXPECT_EQ(req->error(), "Request aborted");
}

TEST_F(WebRequestTest, CompletionCallbackRunsOnceOnTheMainThread) {
    server.ServeBytes("/one", "1");
    server.ServeBytes("/two", "2");
    const auto mainThread = std::this_thread::get_id();
    int calls = 0;
    std::shared_ptr<WebRequest> second;
    auto first = WebRequest::Get(server.Url("/one"));
    // Variables are captured by reference, so they must stay alive until the callback has run,
    // which the frames below see to.
    first->SetOnCompleted([&](const std::shared_ptr<WebRequest>& done) {
        ++calls;
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_TRUE(done->isDone());
        EXPECT_EQ(done->text(), "1");
        // Stored outside the callback because dropping the last reference to a request in flight
        // aborts its transfer.
        second = WebRequest::Get(server.Url("/two"));  // sending from a callback is fine
        EXPECT_TRUE(second->Send(client));
    });
    ASSERT_TRUE(first->Send(client));
    ASSERT_TRUE(RunFrames(client, first));
    // Stops the test here if the callback did not run, before second is dereferenced.
    ASSERT_TRUE(second);
    ASSERT_TRUE(RunFrames(client, second));
    // Extra polls after both requests are done give a repeated callback the chance to show up in
    // the count.
    for (int i = 0; i < 5; ++i) client.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(second->text(), "2");
}

TEST_F(WebRequestTest, ClosingTheClientEndsRequestsInFlight) {
    server.Stall("/stall");
    std::shared_ptr<WebRequest> req;
    {
        // The client is destroyed at the end of this block with the request still stalled. No Poll
        // follows, so the destructor itself has to bring the request to its end.
        WebClient shortLived(LocalOptions());
        req = WebRequest::Get(server.Url("/stall"));
        ASSERT_TRUE(req->Send(shortLived));
    }
    EXPECT_TRUE(req->isDone());
    EXPECT_TRUE(req->isNetworkError());
    // Only the beginning is compared, which leaves room for a reason after it.
    EXPECT_TRUE(base::StartsWith(req->error(), "Request aborted"));
}

TEST_F(WebRequestTest, DefaultClientIsPolledByTheFrameHook) {
    // The default client is shared beyond this test, so these options stay in force for later
    // users in the same process.
    WebClient::Default().SetOptions(LocalOptions());
    server.ServeBytes("/default", "via the default client");
    auto req = WebRequest::Get(server.Url("/default"));
    ASSERT_TRUE(req->Send());
    // The loop polls by hand through PollDefault and so needs its own deadline. If the request
    // hangs, the loop ends after 20 seconds and the text check fails.
    auto end = std::chrono::steady_clock::now() + 20s;
    while (!req->isDone() && std::chrono::steady_clock::now() < end) {
        WebClient::PollDefault();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(req->text(), "via the default client");
}

// ---- redirects ----

class WebRedirectTest : public WebRequestTest {};

TEST_F(WebRedirectTest, SameHostRedirectKeepsHeaders) {
    server.ServeBytes("/final", "landed");
    server.Redirect("/start", "/middle", 301);
    server.Redirect("/middle", "/final", 302);
    auto req = WebRequest::Get(server.Url("/start"));
    // Both hops stay on the same host, so a header set by the caller must still be present on the
    // request that reaches /final.
    ASSERT_TRUE(req->SetRequestHeader("sig", "secret-sig"));
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->text(), "landed");
    EXPECT_EQ(req->responseCode(), 200);
    EXPECT_EQ(server.requestsTo("/final").back().header("sig"), "secret-sig");
}

TEST_F(WebRedirectTest, OwnHeadersStayBehindOnAnotherHost) {
    auto options = LocalOptions();
    // Maps the made-up host name to the local server, so no DNS lookup is needed. Both hosts are
    // then one server, told apart by the Host header.
    options.resolve = {server.ResolveEntry("other.test")};
    client.SetOptions(options);
    server.ServeBytes("/final", "elsewhere");
    server.Redirect("/start", server.UrlFor("other.test", "/hop"), 302);
    server.Redirect("/hop", "/final", 302);  // a later hop on the other host: still without our headers
    auto req = WebRequest::Get(server.Url("/start"));
    ASSERT_TRUE(req->SetRequestHeader("Udid", "device-1"));
    ASSERT_TRUE(req->SetRequestHeader("sig", "secret-sig"));
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->text(), "elsewhere");
    // Shows that the header was sent to the first host, so its absence further on is due to the
    // redirect.
    EXPECT_EQ(server.requestsTo("/start").back().header("sig"), "secret-sig");
    for (const char* path : {"/hop", "/final"}) {
        auto seen = server.requestsTo(path).back();
        // The port is part of the Host value because it is not the default one for http.
        EXPECT_EQ(seen.header("Host"), "other.test:" + std::to_string(server.port()));
        EXPECT_FALSE(seen.hasHeader("sig")) << path;
        EXPECT_FALSE(seen.hasHeader("Udid")) << path;
    }
}

TEST_F(WebRedirectTest, MethodAndBodyFollowTheStatus) {
    // Both methods are registered on /target and answer differently, so the reply text tells which
    // method arrived and whether the body came along.
    server.server().Post("/target", [](const httplib::Request& r, httplib::Response& res) { res.set_content("POST:" + r.body, "text/plain"); });
    server.server().Get("/target", [](const httplib::Request&, httplib::Response& res) { res.set_content("GET", "text/plain"); });
    server.Redirect("/see-other", "/target", 303);
    server.Redirect("/temporary", "/target", 307);
    server.Redirect("/found", "/target", 302);
    struct Case {
        const char* path;
        const char* expected;
    };
    // 303 turns the POST into a GET without a body, and 307 repeats method and body. For 302 the
    // test fixes the customary behaviour, a switch to GET.
    for (const Case& c : {Case{"/see-other", "GET"}, Case{"/temporary", "POST:payload"}, Case{"/found", "GET"}}) {
        auto req = WebRequest::Post(server.Url(c.path), "payload", "text/plain");
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->text(), c.expected) << c.path;
    }
}

TEST_F(WebRedirectTest, TooManyRedirectsFail) {
    // Links /loop0 through to /loop7, so the starting point picks the number of hops: /loopN takes
    // 7 - N. The limit of five is thus tested on both sides, with 5 hops from /loop2 and 6 from
    // /loop1.
    for (int i = 0; i < 7; ++i) server.Redirect("/loop" + std::to_string(i), "/loop" + std::to_string(i + 1), 302);
    server.ServeBytes("/loop7", "end");

    auto ok = WebRequest::Get(server.Url("/loop2"));  // 5 hops: 2->3->4->5->6->7
    ASSERT_TRUE(ok->Send(client));
    ASSERT_TRUE(RunFrames(client, ok));
    EXPECT_EQ(ok->text(), "end");

    auto tooMany = WebRequest::Get(server.Url("/loop1"));  // 6 hops: one too many
    ASSERT_TRUE(tooMany->Send(client));
    ASSERT_TRUE(RunFrames(client, tooMany));
    EXPECT_TRUE(tooMany->isNetworkError());
    EXPECT_TRUE(base::Contains(tooMany->error(), "redirects")) << tooMany->error();
}

TEST_F(WebRedirectTest, RedirectToOtherSchemesIsRefused) {
    server.Redirect("/ftp", "ftp://127.0.0.1/file", 302);
    server.Redirect("/file", "file:///etc/passwd", 302);
    for (const char* path : {"/ftp", "/file"}) {
        auto req = WebRequest::Get(server.Url(path));
        // Send succeeds because the first URL is plain http. The refusal comes only when the
        // redirect is about to be followed, so it shows up as a network error after polling.
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_TRUE(req->isNetworkError()) << path;
        EXPECT_TRUE(req->text().empty());
    }
}

// ---- TLS ----

class WebTlsTest : public ::testing::Test {
protected:
    // Both servers must be up before a test starts, since the redirect test goes from one to the
    // other in both directions.
    void SetUp() override {
        ASSERT_TRUE(tls.ok()) << tls.startError();
        ASSERT_TRUE(plain.ok());
    }
    TestHttpServer tls{TestHttpServer::Options{.https = true}};
    TestHttpServer plain;
};

TEST_F(WebTlsTest, HttpsWorksWithTheTestCaAndFailsWithoutIt) {
    tls.ServeBytes("/secure", "over tls");
    auto trusted = LocalOptions();
    // Makes this client accept certificates issued by the test CA. Without it the server's
    // certificate cannot be verified.
    trusted.caFile = tls.caFile().string();
    WebClient withCa(trusted);
    auto ok = WebRequest::Get(tls.Url("/secure"));
    ASSERT_TRUE(ok->Send(withCa));
    ASSERT_TRUE(RunFrames(withCa, ok));
    EXPECT_EQ(ok->result(), WebResult::Success) << ok->error();
    EXPECT_EQ(ok->text(), "over tls");

    // Same server and same route, but no CA file: the missing trust is the only difference. The
    // failure comes in the handshake, before any reply, so the text stays empty.
    WebClient systemStore(LocalOptions());
    auto refused = WebRequest::Get(tls.Url("/secure"));
    ASSERT_TRUE(refused->Send(systemStore));
    ASSERT_TRUE(RunFrames(systemStore, refused));
    EXPECT_TRUE(refused->isNetworkError());
    EXPECT_TRUE(refused->text().empty());
}

TEST_F(WebTlsTest, CaFileComesFromTheSettings) {
    BuildSettings settings;
    settings.Set("web.ca_file", tls.caFile().string());
    // Settings are stored as text, and FromSettings turns this one into the number 12345.
    settings.Set("web.max_body_bytes", "12345");
    auto options = WebClientOptions::FromSettings(settings);
    EXPECT_EQ(options.caFile, tls.caFile().string());
    EXPECT_EQ(options.maxBodyBytes, 12345u);
    // Empty settings leave the default in place, a limit of five redirects.
    EXPECT_EQ(WebClientOptions::FromSettings(BuildSettings{}).maxRedirects, 5);
}

TEST_F(WebTlsTest, HttpsToHttpRedirectIsRefused) {
    // The target really exists, so following the redirect would succeed. The request count of 0
    // below then proves that the downgrade was stopped before anything went out over plain http.
    plain.ServeBytes("/downgraded", "should not be fetched");
    tls.Redirect("/go", plain.Url("/downgraded"), 302);
    tls.ServeBytes("/upgraded", "still secure");
    plain.Redirect("/up", tls.Url("/upgraded"), 302);
    auto options = LocalOptions();
    // The CA file is needed so that the https requests themselves work; otherwise the first case
    // would fail for lack of trust and not because of the redirect.
    options.caFile = tls.caFile().string();
    WebClient client(options);

    auto down = WebRequest::Get(tls.Url("/go"));
    ASSERT_TRUE(down->Send(client));
    ASSERT_TRUE(RunFrames(client, down));
    EXPECT_TRUE(down->isNetworkError());
    EXPECT_TRUE(base::Contains(down->error(), "https to http")) << down->error();
    EXPECT_EQ(plain.requestCount("/downgraded"), 0u);

    auto up = WebRequest::Get(plain.Url("/up"));  // http -> https is fine
    ASSERT_TRUE(up->Send(client));
    ASSERT_TRUE(RunFrames(client, up));
    EXPECT_EQ(up->text(), "still secure");
}

}  // namespace
}  // namespace engine
