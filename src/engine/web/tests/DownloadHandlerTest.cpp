/*
 * Exercises the handlers that take in a reply's body: the file handler in its default,
 * ReplaceOnSuccess and Append modes, and a custom subclass of DownloadHandler. A test sets up
 * routes on a local server, attaches a handler before Send, then polls the client until the
 * request is done. Only then does it compare the request's outcome with what is left on disk,
 * because the transfer runs on a thread of its own. Checks made in mid-transfer rely on a gated
 * route that holds the body back after its first bytes, so the test decides when the transfer
 * ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Files.h"
#include "base/Hash.h"
#include "base/Strings.h"
#include "engine/web/tests/WebTestSupport.h"

namespace engine {
namespace {

using namespace webtest;
namespace fs = std::filesystem;

// A missing or unreadable file gives a marker that no test expects as content, so a comparison
// fails with a readable message and cannot be confused with an empty file.
std::string Read(const fs::path& path) { return base::ReadFile(path).value_or("<missing>"); }

// ASSERT_TRUE returns from the enclosing function, which must therefore return void. A failed
// write ends only this helper: the test is marked failed, but the caller carries on.
void Write(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(base::WriteFileAtomic(path, bytes)); }

// Counts direct entries only, without descending into subfolders. A result of 1 after a download
// into a single target means that no temporary file is lying next to it.
size_t EntriesIn(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++n;
    return n;
}

// Members are destroyed in reverse order, so the client goes first, then the temporary folder,
// then the server. Keep that order: a transfer still running should not outlive the folder it
// writes to or the server it reads from.
class DownloadHandlerTest : public ::testing::Test {
protected:
    // The server and the folder are set up by their constructors, which cannot fail a test. A
    // fatal failure here makes gtest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.startError();
        ASSERT_FALSE(temp.path().empty());
    }

    // Returns while the request is still in flight, so the caller has to run frames before reading
    // the result. EXPECT_TRUE is used because the ASSERT macros do not compile in a function that
    // returns a value.
    std::shared_ptr<WebRequest> Download(const std::string& url, std::shared_ptr<DownloadHandlerFile> handler) {
        auto req = WebRequest::Create(url);
        req->SetDownloadHandler(std::move(handler));
        EXPECT_TRUE(req->Send(client));
        return req;
    }

    TestHttpServer server;
    base::testing::TempDir temp;
    WebClient client{LocalOptions()};
};

TEST_F(DownloadHandlerTest, LargeDownloadStreamsIntoTheFile) {
    // 24 MiB, or 25165824 bytes, is 24 times the 1 MiB in-memory cap set below, so the download
    // can succeed only if that cap is not applied.
    constexpr uint64_t kSize = 24ull << 20;
    server.ServeGenerated("/big.bin", kSize);
    auto options = LocalOptions();
    options.maxBodyBytes = 1 << 20;  // the in-memory cap does not apply to files
    client.SetOptions(options);

    auto handler = std::make_shared<DownloadHandlerFile>(temp.path() / "sub" / "big.bin");  // missing folders are made
    auto req = Download(server.Url("/big.bin"), handler);
    float lastProgress = 0;
    bool progressWentBackwards = false;
    // The predicate samples progress before it reports whether the request is done, so the final
    // value is compared as well.
    ASSERT_TRUE(RunFramesUntil(client, [&] {
        if (req->downloadProgress() < lastProgress) progressWentBackwards = true;
        lastProgress = req->downloadProgress();
        return req->isDone();
    }));
    ASSERT_EQ(req->result(), WebResult::Success) << req->error();
    EXPECT_FALSE(progressWentBackwards);
    EXPECT_EQ(req->downloadedBytes(), kSize);
    EXPECT_TRUE(req->data().empty());  // nothing kept in memory

    // The expected digest is built from 24 generated pieces of 1 MiB, which spares the test from
    // holding the whole body. kSize has to stay a multiple of 1 MiB, or the last piece would run
    // past the end.
    base::Md5Stream expected;
    for (uint64_t at = 0; at < kSize; at += 1 << 20) expected.Update(TestHttpServer::GeneratedBytes(at, 1 << 20));
    EXPECT_EQ(fs::file_size(temp.path() / "sub" / "big.bin"), kSize);
    EXPECT_EQ(base::Md5FileHex(temp.path() / "sub" / "big.bin").value_or(""), expected.FinishHex());
}

TEST_F(DownloadHandlerTest, FileCapStopsTheTransfer) {
    server.ServeGenerated("/big.bin", 200000);
    auto options = LocalOptions();
    // The reply is four times this cap, so the transfer must fail partway. The file then
    // disappears because the handler was told to remove it on abort.
    options.maxFileBytes = 50000;
    client.SetOptions(options);
    auto handler = std::make_shared<DownloadHandlerFile>(temp.path() / "capped.bin");
    handler->SetRemoveFileOnAbort(true);
    auto req = Download(server.Url("/big.bin"), handler);
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->result(), WebResult::DataProcessingError);
    EXPECT_FALSE(fs::exists(temp.path() / "capped.bin"));
}

TEST_F(DownloadHandlerTest, RemoveOnAbortCleansUpEveryKindOfFailure) {
    Gate gate;
    // The gate is not opened in this test, so the 100000 byte reply cannot finish before Abort is
    // called.
    ServeGated(server, "/gated", 100000, 4000, gate);
    server.ServeStatus("/missing", 404, "not here");
    RefusingPort refusing;

    struct Case {
        const char* name;
        std::string url;
        bool abortMidBody;
    };
    const Case cases[] = {
        {"abort mid-body", server.Url("/gated"), true},
        {"404", server.Url("/missing"), false},
    };
    for (const auto& c : cases) {
        auto path = temp.path() / (std::string(c.name) + ".bin");
        auto handler = std::make_shared<DownloadHandlerFile>(path);
        handler->SetRemoveFileOnAbort(true);
        auto req = Download(c.url, handler);
        if (c.abortMidBody) {
            // Waiting for the first 4000 bytes makes sure that a file exists by now. Without this,
            // the later check that it is gone could pass because nothing had been written yet.
            ASSERT_TRUE(RunFramesUntil(client, [&] { return req->downloadedBytes() >= 4000; }));
            EXPECT_TRUE(fs::exists(path));  // partial file on disk while it runs
            req->Abort();
        }
        ASSERT_TRUE(RunFrames(client, req));
        // The abort ends as a network error and the 404 as an HTTP error, so one condition covers
        // both rows.
        EXPECT_TRUE(req->isNetworkError() || req->isHttpError()) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
    }

    // Without the option the error page stays, as written.
    auto kept = std::make_shared<DownloadHandlerFile>(temp.path() / "kept.html");
    auto req = Download(server.Url("/missing"), kept);
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(Read(temp.path() / "kept.html"), "not here");

    // A file the handler never opened (no reply at all) is not the handler's to remove.
    Write(temp.path() / "older.bin", "older copy");
    auto untouched = std::make_shared<DownloadHandlerFile>(temp.path() / "older.bin");
    untouched->SetRemoveFileOnAbort(true);
    auto refused = Download(refusing.Url("/x"), untouched);
    ASSERT_TRUE(RunFrames(client, refused));
    EXPECT_TRUE(refused->isNetworkError());
    EXPECT_EQ(Read(temp.path() / "older.bin"), "older copy");
}

TEST_F(DownloadHandlerTest, ReplaceOnSuccessKeepsTheOlderCopyUnlessTheReplyIs2xx) {
    Gate gate;
    ServeGated(server, "/gated", 100000, 4000, gate);
    server.ServeStatus("/missing", 404, "not here");
    server.ServeBytes("/good", "new content");
    const auto target = temp.path() / "bundle.bin";

    for (const char* failing : {"/missing", "/gated"}) {
        // Seeded anew on each pass, so the second failure is judged against a fresh older copy and
        // not against what the first one left.
        Write(target, "good old copy");
        auto handler = std::make_shared<DownloadHandlerFile>(target, DownloadHandlerFile::Mode::ReplaceOnSuccess);
        auto req = Download(server.Url(failing), handler);
        if (std::string(failing) == "/gated") {
            ASSERT_TRUE(RunFramesUntil(client, [&] { return req->downloadedBytes() >= 4000; }));
            // Read while the transfer is still held. A handler that overwrote the target and put
            // the old bytes back later would pass the check at the end but fail here.
            EXPECT_EQ(Read(target), "good old copy");  // bytes go to a temporary file meanwhile
            req->Abort();
        }
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_TRUE(req->isNetworkError() || req->isHttpError()) << failing;
        EXPECT_EQ(Read(target), "good old copy") << failing;
        // The single entry allowed is bundle.bin itself.
        EXPECT_EQ(EntriesIn(temp.path()), 1u) << failing << ": temporary file left behind";
    }

    // The target still holds the older copy from the loop, so this pass shows that a 200 reply
    // really replaces existing content.
    auto handler = std::make_shared<DownloadHandlerFile>(target, DownloadHandlerFile::Mode::ReplaceOnSuccess);
    auto req = Download(server.Url("/good"), handler);
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->result(), WebResult::Success);
    EXPECT_EQ(Read(target), "new content");
    EXPECT_EQ(EntriesIn(temp.path()), 1u);
}

TEST_F(DownloadHandlerTest, AppendResumesA206AndRestartsWhenTheRangeIsIgnored) {
    constexpr uint64_t kSize = 300000;
    // An odd count, so the resume point does not fall on an even block boundary.
    constexpr uint64_t kHave = 123457;
    server.ServeGenerated("/file.bin", kSize);
    const std::string whole = TestHttpServer::GeneratedBytes(0, kSize);
    // Answers any request with the complete body and status 200, whatever Range asked for. The
    // lambda refers to whole, which must be declared before this server so that it outlives it.
    RawHttpServer ignoresRange([&](const std::string&) { return RawHttpServer::Reply(whole); });
    ASSERT_TRUE(ignoresRange.ok());

    for (const std::string& url : {server.Url("/file.bin"), ignoresRange.Url("/file.bin")}) {
        const auto path = temp.path() / "resume.bin";
        // Cuts the file back to the partial, since the first pass leaves it complete.
        Write(path, whole.substr(0, kHave));
        auto handler = std::make_shared<DownloadHandlerFile>(path, DownloadHandlerFile::Mode::Append);
        ASSERT_EQ(handler->ResumeOffset(), kHave);
        auto req = WebRequest::Create(url);
        // The caller turns the offset into the header, here "bytes=123457-". It has to be set
        // before Send, after which request headers are refused.
        ASSERT_TRUE(req->SetRequestHeader("Range", "bytes=" + std::to_string(handler->ResumeOffset()) + "-"));
        req->SetDownloadHandler(handler);
        ASSERT_TRUE(req->Send(client));
        ASSERT_TRUE(RunFrames(client, req));
        EXPECT_EQ(req->result(), WebResult::Success) << req->error();
        const bool ranged = url == server.Url("/file.bin");
        EXPECT_EQ(req->responseCode(), ranged ? 206 : 200);
        // With a 206 only the missing 300000 - 123457 = 176543 bytes are written; with a 200 the
        // handler starts over and writes 300000.
        EXPECT_EQ(handler->writtenBytes(), ranged ? kSize - kHave : kSize);
        EXPECT_EQ(Read(path), whole) << url;  // never the partial twice
    }
}

TEST_F(DownloadHandlerTest, AppendRefusesAMismatchedRangeAndLeaves416ToTheCaller) {
    const auto path = temp.path() / "partial.bin";
    // The reply carries "cde", bytes 2 to 4 of a five byte file, while the partial already holds
    // bytes 0 to 3. Appending it blindly would give "abcdcde".
    RawHttpServer wrongStart([](const std::string&) {
        return std::string("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2-4/5\r\nContent-Length: 3\r\n"
                           "Connection: close\r\n\r\ncde");
    });
    ASSERT_TRUE(wrongStart.ok());
    Write(path, "abcd");
    auto handler = std::make_shared<DownloadHandlerFile>(path, DownloadHandlerFile::Mode::Append);
    auto req = Download(wrongStart.Url("/f"), handler);
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->result(), WebResult::DataProcessingError);
    EXPECT_TRUE(base::Contains(req->error(), "starts at byte 2")) << req->error();
    EXPECT_EQ(Read(path), "abcd");

    // The partial is already whole: the server answers 416 and the file stays as it was.
    server.ServeBytes("/whole", "abcd");
    auto again = std::make_shared<DownloadHandlerFile>(path, DownloadHandlerFile::Mode::Append);
    auto ranged = WebRequest::Create(server.Url("/whole"));
    // A four byte resource has positions 0 to 3, so a range from 4 lies past its end and cannot be
    // satisfied.
    ASSERT_TRUE(ranged->SetRequestHeader("Range", "bytes=4-"));
    ranged->SetDownloadHandler(again);
    ASSERT_TRUE(ranged->Send(client));
    ASSERT_TRUE(RunFrames(client, ranged));
    EXPECT_EQ(ranged->responseCode(), 416);
    EXPECT_TRUE(ranged->isHttpError());
    EXPECT_EQ(Read(path), "abcd");
}

TEST_F(DownloadHandlerTest, DroppingARequestInFlightAbortsItsTransfer) {
    Gate gate;
    ServeGated(server, "/gated", 100000, 4000, gate);
    const auto path = temp.path() / "dropped.bin";
    auto handler = std::make_shared<DownloadHandlerFile>(path);
    handler->SetRemoveFileOnAbort(true);
    std::weak_ptr<DownloadHandlerFile> watch = handler;
    // Moved, not copied: if the test kept a strong reference of its own, the weak pointer would
    // never expire and the wait below would time out.
    auto req = Download(server.Url("/gated"), std::move(handler));
    ASSERT_TRUE(RunFramesUntil(client, [&] { return req->downloadedBytes() >= 4000; }));
    req.reset();
    // The transfer thread lets go of the handler once it has finished the transfer.
    ASSERT_TRUE(RunFramesUntil(client, [&] { return watch.expired(); }));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(client.activeCount(), 0u);
}

// A handler of another module: sees the head, the bytes and one end.
class CountingHandler final : public DownloadHandler {
public:
    // Receive fails once the running total exceeds failAfter. A total of exactly failAfter still
    // passes, and UINT64_MAX means no limit in practice.
    explicit CountingHandler(uint64_t failAfter) : failAfter_(failAfter) {}
    base::Status Begin(const WebResponseHead& head) override {
        ++begins;
        code = head.code;
        // A reply that announces no length is recorded as 0, the same as one that announces an
        // empty body.
        length = head.contentLength.value_or(0);
        return base::Ok();
    }
    base::Status Receive(std::string_view bytes) override {
        // Counted before the check, so the total includes the piece that is refused.
        received += bytes.size();
        if (received > failAfter_) return base::Fail("bundle is not what the catalog says");
        return base::Ok();
    }
    base::Status Complete(const WebTransferEnd& e) override {
        ++completes;
        end = e;
        return base::Ok();
    }
    // Plain fields without a lock: the test reads them only after the request is done, when the
    // handler has had its last call.
    int begins = 0;
    int completes = 0;
    long code = 0;
    uint64_t length = 0;
    uint64_t received = 0;
    WebTransferEnd end;

private:
    uint64_t failAfter_;
};

TEST_F(DownloadHandlerTest, CustomHandlerSeesHeadBytesAndOneEnd) {
    server.ServeGenerated("/bundle", 80000);
    auto fine = std::make_shared<CountingHandler>(UINT64_MAX);
    auto req = WebRequest::Create(server.Url("/bundle"));
    req->SetDownloadHandler(fine);
    ASSERT_TRUE(req->Send(client));
    ASSERT_TRUE(RunFrames(client, req));
    EXPECT_EQ(req->result(), WebResult::Success);
    EXPECT_EQ(fine->begins, 1);
    EXPECT_EQ(fine->completes, 1);
    EXPECT_EQ(fine->code, 200);
    EXPECT_EQ(fine->length, 80000u);
    EXPECT_EQ(fine->received, 80000u);
    EXPECT_TRUE(fine->end.Succeeded());
    EXPECT_EQ(req->downloadHandlerAs<CountingHandler>(), fine.get());

    // Fails early in the 80000 byte body. The text of the failed status becomes the request's
    // error word for word, and Complete still comes once, with transferred false, so a handler can
    // clean up in one place.
    auto failing = std::make_shared<CountingHandler>(1000);
    auto bad = WebRequest::Create(server.Url("/bundle"));
    bad->SetDownloadHandler(failing);
    ASSERT_TRUE(bad->Send(client));
    ASSERT_TRUE(RunFrames(client, bad));
    EXPECT_EQ(bad->result(), WebResult::DataProcessingError);
    EXPECT_TRUE(bad->isNetworkError());
    EXPECT_EQ(bad->error(), "bundle is not what the catalog says");
    EXPECT_EQ(failing->completes, 1);
    EXPECT_FALSE(failing->end.transferred);
}

}  // namespace
}  // namespace engine
