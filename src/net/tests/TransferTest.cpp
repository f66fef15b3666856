// HTTPManager transfers: file download, picture upload, probe, plain GET and
// multipart POST, against test servers on 127.0.0.1.
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "base/Files.h"
#include "net/Base64.h"
#include "net/tests/NetTestSupport.h"

namespace {

using namespace nettest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

class TransferTest : public NetTest {};

// One call of a progress callback, stored so that the checks can run after the transfer has ended.
// A total of 0 means the server gave no length.
struct ProgressReport {
    float fraction;
    uint64_t bytes;
    uint64_t total;
    int callsBefore;  // callback calls seen when this report came
};

// The marker text keeps a missing file distinct from an empty one and makes a failed comparison
// readable.
std::string ReadAll(const fs::path& path) {
    auto text = base::ReadFile(path);
    return text ? *text : std::string("<missing>");
}

// Lists regular files below dir as relative paths with forward slashes, so cache/deep/big.bin seen
// from cache is "deep/big.bin". The list is sorted because directory iteration has no fixed order.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), dir).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// A route that sends `first` bytes and then waits until released (or the server stops).
class HalfServedRoute {
  public:
    HalfServedRoute(engine::TestHttpServer& server, const std::string& path, size_t total, size_t first)
        : state_(std::make_shared<State>()) {
        // The handler captures its own shared pointer to the state, because it stays registered
        // with the server and can run after this object is gone.
        server.server().Get(path, [total, first, state = state_](const httplib::Request&,
                                                                 httplib::Response& res) {
            // The full size is announced as the content length although fewer bytes follow, so the
            // client keeps waiting for the rest.
            res.set_content_provider(total, "application/octet-stream",
                                     [first, state](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // With first at 65536, calls below that offset write the
                                         // remaining part of it, capped by length. The call at
                                         // offset 65536 blocks, and its false result then aborts
                                         // the response.
                                         if (offset >= first) {
                                             std::unique_lock lock(state->mutex);
                                             // The predicate covers spurious wake-ups and a
                                             // Release that came before the wait. The 30 seconds
                                             // bound the wait if no release comes.
                                             state->changed.wait_for(lock, 30s, [&] { return state->open; });
                                             return false;
                                         }
                                         std::string chunk(std::min(length, first - offset), 'p');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
    }
    // The test's local object is destroyed before TearDown stops the servers, so a handler still
    // waiting is let go first and does not hold up the stop.
    ~HalfServedRoute() { Release(); }
    // Can be called more than once, as happens when a test releases early and the destructor
    // follows. The flag is set under the mutex so that a handler about to sleep cannot miss the
    // change.
    void Release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    // Shared by this object and the route's handler, and freed when the last of them lets go.
    std::shared_ptr<State> state_;
};

// ---- DownloadFile ---------------------------------------------------------------------

TEST_F(TransferTest, LargeDownloadIsStreamedToTheFileWithProgress) {
    // 48 MiB, or 50331648 bytes, which is a whole number of the 1 MiB chunks read back below.
    constexpr uint64_t kSize = 48ull << 20;
    auto& server = Server();
    server.ServeGenerated("/big.bin", kSize);
    const fs::path target = persistent() / "cache" / "deep" / "big.bin";  // folders do not exist yet

    ResultSink sink;
    std::vector<ProgressReport> reports;
    engine::LogCapture log;
    http_->DownloadFile(server.Url("/big.bin"), target.string(), sink.Callback(),
                        [&](float f, uint64_t bytes, uint64_t total) {
                            // Storing sink.calls at the time of the report records whether the
                            // result callback had already run, which could not be told afterwards.
                            reports.push_back({f, bytes, total, sink.calls});
                        });
    EXPECT_EQ(server.requestCount("/big.bin"), 0u);  // sent on the next frame
    // The larger limit replaces the default of 20 seconds because of the size of the file.
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }, 60s));

    const auto& request = *sink.request;
    ASSERT_FALSE(request.isNetworkError()) << request.error();
    EXPECT_EQ(request.responseCode(), 200);
    EXPECT_EQ(request.downloadedBytes(), kSize);
    // DownloadFile was called without a timeout argument, and the request then carries 0.
    EXPECT_EQ(request.timeout(), 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().callsBefore, 0);  // the final report comes before the callback
    EXPECT_FLOAT_EQ(reports.back().fraction, 1.0f);
    EXPECT_EQ(reports.back().bytes, kSize);
    EXPECT_EQ(reports.back().total, kSize);
    EXPECT_TRUE(log.Contains("Start download file _url-->" + server.Url("/big.bin") + " to file-->" +
                             target.string()));
    EXPECT_TRUE(log.Contains("Download progress->1 downloadedBytes->" + std::to_string(kSize) + " length->" +
                             std::to_string(kSize)));

    // The file holds exactly the served bytes, and nothing else is left in the folder.
    EXPECT_EQ(fs::file_size(target), kSize);
    // The file is compared in 48 steps with bytes generated for the same offset. That catches
    // repeated or misplaced blocks, which the size check alone would let through.
    std::ifstream in(target, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (uint64_t offset = 0; offset < kSize; offset += chunk.size()) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        ASSERT_EQ(chunk, engine::TestHttpServer::GeneratedBytes(offset, chunk.size())) << "at " << offset;
    }
    EXPECT_EQ(FilesIn(persistent() / "cache"), (std::vector<std::string>{"deep/big.bin"}));
}

TEST_F(TransferTest, FailedDownloadsLeaveNoFileAndKeepTheOlderCopy) {
    auto& server = Server();
    server.ServeStatus("/missing", 404, "not here");
    server.ServeStatus("/broken", 500, "down");
    // Announces 1 MiB but delivers only 64 KiB, so the download fails with part of its data
    // already received.
    HalfServedRoute half(server, "/half", 1 << 20, 64 * 1024);
    const fs::path kept = persistent() / "kept.txt";
    ASSERT_TRUE(base::WriteFileAtomic(kept, "old good copy"));

    ResultSink missing, broken, stalled, fresh;
    // Two of the failures aim at the file that already exists, one through an error status and one
    // through a stall. The other two aim at paths with no file, one of them in a folder that does
    // not exist either.
    http_->DownloadFile(server.Url("/missing"), kept.string(), missing.Callback());
    http_->DownloadFile(server.Url("/broken"), (persistent() / "new" / "broken.txt").string(),
                        broken.Callback());
    // The one-second timeout ends this request well before the route's own 30-second wait and the
    // 20-second limit of the frame loop.
    http_->DownloadFile(server.Url("/half"), kept.string(), stalled.Callback(), {}, 1);
    http_->DownloadFile(server.Url("/missing"), (persistent() / "fresh.txt").string(), fresh.Callback());
    ASSERT_TRUE(
        RunUntil([&] { return missing.done() && broken.done() && stalled.done() && fresh.done(); }, 20s));

    EXPECT_TRUE(missing.request->isHttpError());
    EXPECT_EQ(missing.request->responseCode(), 404);
    EXPECT_EQ(broken.request->responseCode(), 500);
    // A timeout counts as a network error, while the 404 and 500 answers are complete responses
    // with a status code.
    EXPECT_TRUE(stalled.request->isNetworkError());
    EXPECT_EQ(stalled.request->timeout(), 1);
    // The older copy survives both failures, so neither the error page nor the partial data was
    // written over it.
    EXPECT_EQ(ReadAll(kept), "old good copy");
    EXPECT_FALSE(fs::exists(persistent() / "fresh.txt"));
    EXPECT_FALSE(fs::exists(persistent() / "new" / "broken.txt"));
    // No temporary file is left behind either.
    for (const auto& name : FilesIn(persistent())) EXPECT_EQ(name, "kept.txt");
    // Lets the stalled handler return now instead of at the end of the scope.
    half.Release();
}

TEST_F(TransferTest, DownloadTargetMustResolveInsideThePersistentDataFolder) {
    auto& server = Server();
    server.ServeBytes("/f.txt", "content");
    base::testing::TempDir elsewhere;
    fs::create_directories(persistent() / "sub");
    std::error_code ec;
    fs::create_directory_symlink(elsewhere.path(), persistent() / "link", ec);
    ASSERT_FALSE(ec) << ec.message();

    const std::vector<std::string> refused = {
        (elsewhere.path() / "f.txt").string(),
        (persistent() / ".." / "escape.txt").string(),
        "../escape.txt",
        "sub/../../escape.txt",
        (persistent() / "link" / "f.txt").string(),
        persistent().string(),
        "",
    };
    std::vector<ResultSink> sinks(refused.size());
    engine::LogCapture log;
    for (size_t i = 0; i < refused.size(); ++i)
        http_->DownloadFile(server.Url("/f.txt"), refused[i], sinks[i].Callback());
    ResultSink relative, absolute;
    http_->DownloadFile(server.Url("/f.txt"), "sub/rel.txt", relative.Callback());
    http_->DownloadFile(server.Url("/f.txt"), (persistent() / "sub" / "abs.txt").string(),
                        absolute.Callback());
    ASSERT_TRUE(RunUntil([&] {
        return relative.done() && absolute.done() &&
               std::all_of(sinks.begin(), sinks.end(), [](auto& s) { return s.done(); });
    }));

    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(sinks[i].calls, 1) << refused[i];
        EXPECT_TRUE(sinks[i].request->isNetworkError()) << refused[i];
        EXPECT_THAT(sinks[i].request->error(), HasSubstr("DownloadFile refused")) << refused[i];
    }
    EXPECT_EQ(server.requestCount("/f.txt"), 2u);  // only the two allowed targets were fetched
    EXPECT_TRUE(FilesIn(elsewhere.path()).empty());
    EXPECT_FALSE(fs::exists(persistent().parent_path() / "escape.txt"));
    EXPECT_EQ(ReadAll(persistent() / "sub" / "rel.txt"), "content");
    EXPECT_EQ(ReadAll(persistent() / "sub" / "abs.txt"), "content");
    EXPECT_GE(log.Count("DownloadFile refused"), refused.size());
}

TEST_F(TransferTest, FramesThatBringNoNewBytesAreNotReportedAgain) {
    auto& server = Server();
    HalfServedRoute half(server, "/stall", 256 * 1024, 64 * 1024);  // 64 KiB, then nothing
    ResultSink sink;
    std::vector<ProgressReport> reports;
    engine::LogCapture log;
    http_->DownloadFile(server.Url("/stall"), (persistent() / "s.bin").string(), sink.Callback(),
                        [&](float f, uint64_t bytes, uint64_t total) {
                            reports.push_back({f, bytes, total, sink.calls});
                        });
    // Many frames pass while the server holds the rest back.
    ASSERT_TRUE(RunUntil([&] { return !reports.empty() && reports.back().bytes == 64 * 1024; }));
    for (int i = 0; i < 60; ++i) engine_->Step(1.0f / 60.0f);
    half.Release();  // the server gives up: the transfer ends cut short
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }));
    ASSERT_GE(reports.size(), 2u);
    for (size_t i = 1; i + 1 < reports.size(); ++i)
        EXPECT_FALSE(reports[i].bytes == reports[i - 1].bytes && reports[i].total == reports[i - 1].total)
            << "report " << i << " repeats " << reports[i].bytes;
    EXPECT_EQ(reports.back().callsBefore, 0);  // the end is still reported, before the callback
    EXPECT_EQ(log.Count("Download progress->"), reports.size());
}

TEST_F(TransferTest, DownloadWithoutContentLengthReportsZeroLength) {
    auto& server = Server();
    // Chunked transfer sends no Content-Length. The provider writes 1000 bytes at offsets 0, 1000
    // and 2000, and at 3000 it marks the end, which makes the response complete rather than
    // aborted.
    server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 3000) {
                sink.done();
                return true;
            }
            std::string chunk(1000, 'c');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    ResultSink sink;
    std::vector<ProgressReport> reports;
    http_->DownloadFile(
        server.Url("/chunked"), (persistent() / "c.txt").string(), sink.Callback(),
        [&](float f, uint64_t bytes, uint64_t total) {
            reports.push_back({f, bytes, total, sink.calls});
        },
        5);
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }));
    ASSERT_FALSE(sink.request->isNetworkError()) << sink.request->error();
    EXPECT_EQ(sink.request->timeout(), 5);
    ASSERT_FALSE(reports.empty());
    // The total stays 0 in each report, even the last, although the byte count reaches 3000.
    for (const auto& r : reports) EXPECT_EQ(r.total, 0u);
    EXPECT_EQ(reports.back().bytes, 3000u);
    EXPECT_EQ(fs::file_size(persistent() / "c.txt"), 3000u);
}

TEST_F(TransferTest, DownloadsAreCappedByTheFileLimit) {
    auto& server = Server();
    server.ServeGenerated("/big", 64 * 1024);
    // Starts from the local options so that the environment proxy stays off when the client's
    // options are replaced.
    auto options = LocalOptions();
    // A 16 KiB limit against a 64 KiB file, set before the download is started.
    options.maxFileBytes = 16 * 1024;
    client().SetOptions(options);
    ResultSink sink;
    http_->DownloadFile(server.Url("/big"), (persistent() / "big").string(), sink.Callback());
    ASSERT_TRUE(RunUntil([&] { return sink.done(); }));
    // Going over the limit ends as a network error although the server answered normally, and
    // neither a partial nor a temporary file remains.
    EXPECT_TRUE(sink.request->isNetworkError());
    EXPECT_TRUE(FilesIn(persistent()).empty());
}

// ---- UploadFile ------------------------------------------------------------------------

TEST_F(TransferTest, UploadSendsThePictureAndFieldsAsMultipart) {
    auto& server = Server();
    server.ServeStatus("/upload", 200, "stored");
    // The length is given because the data contains a zero byte: built from the literal alone, the
    // string would stop after 8 of the 12 bytes.
    const std::string picture("\x89PNG\r\n\x1a\n\0\x01\x02\x03", 12);
    const std::string base64 = Common::Utils::Base64Encode(picture);
    // Twelve bytes are four groups of three, each encoded as four characters, so there is no
    // padding.
    ASSERT_EQ(base64.size(), 16u);

    ResultSink full, serverOnly;
    std::vector<ProgressReport> reports;
    http_->UploadFile(server.Url("/upload"), base64, "ignored.jpg", "user-42", "s1", full.Callback(),
                      [&](float f, uint64_t bytes, uint64_t total) {
                          reports.push_back({f, bytes, total, full.calls});
                      });
    // The empty user id makes this form one section shorter than the first.
    http_->UploadFile(server.Url("/upload"), base64, "x", "", "s2", serverOnly.Callback(), {});
    ASSERT_TRUE(RunUntil([&] { return full.done() && serverOnly.done(); }));
    EXPECT_EQ(full.request->text(), "stored");

    auto seen = server.requestsTo("/upload");
    ASSERT_EQ(seen.size(), 2u);
    // The two uploads can reach the server in either order, so they are told apart by their number
    // of sections, three or two.
    const auto& first = seen[0].parts.size() == 3 ? seen[0] : seen[1];
    const auto& second = seen[0].parts.size() == 3 ? seen[1] : seen[0];
    // Sections come back sorted by name.
    ASSERT_EQ(first.parts.size(), 3u);
    EXPECT_EQ(first.parts[0].name, "picture");
    EXPECT_EQ(first.parts[0].content, picture);
    // The name passed by the caller, "ignored.jpg", is not used; the section has a fixed file
    // name.
    EXPECT_EQ(first.parts[0].fileName, "avatar.png");
    EXPECT_EQ(first.parts[0].contentType, "image/png");
    EXPECT_EQ(first.parts[1].name, "server");
    EXPECT_EQ(first.parts[1].content, "s1");
    EXPECT_EQ(first.parts[2].name, "user_id");
    EXPECT_EQ(first.parts[2].content, "user-42");
    ASSERT_EQ(second.parts.size(), 2u);
    EXPECT_EQ(second.parts[0].name, "picture");
    EXPECT_EQ(second.parts[1].name, "server");
    EXPECT_EQ(second.parts[1].content, "s2");

    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.header("User-Agent"), "Norvik client");
    EXPECT_EQ(first.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(first.header("Charset"), "utf-8");
    EXPECT_EQ(first.header("connection"), "keep-alive");
    EXPECT_THAT(first.header("Content-Type"), HasSubstr("multipart/form-data; boundary="));
    EXPECT_FALSE(first.hasHeader("sig"));  // no default headers
    // The total is the length of the Base64 text, 16, and not the 12 decoded bytes or the size of
    // the multipart body.
    for (const auto& r : reports) EXPECT_EQ(r.total, 16u);
}

TEST_F(TransferTest, UploadOfInvalidBase64SendsNothingAndCallsNothing) {
    auto& server = Server();
    server.ServeStatus("/upload", 200, "stored");
    engine::LogCapture log;
    ResultSink sink;
    http_->UploadFile(server.Url("/upload"), "not*base64", "n", "u", "s", sink.Callback(), {});
    // A valid request goes out on the next frame, so several frames give a wrongly queued one the
    // chance to show itself.
    for (int i = 0; i < 5; ++i) engine_->Step();
    // With invalid Base64 the result callback does not run at all, so a caller must not rely on it
    // to learn of this failure; the log entry reports it.
    EXPECT_FALSE(sink.done());
    EXPECT_EQ(server.requestCount("/upload"), 0u);
    EXPECT_TRUE(log.Contains("UploadFile failed!"));
}

// ---- TouchFile, Get, Post ----------------------------------------------------------------

TEST_F(TransferTest, ProbePlainGetAndMultipartPost) {
    auto& server = Server();
    server.ServeBytes("/file.bin", std::string(1234, 'f'));
    server.ServeStatus("/gone", 404, "x");
    server.ServeStatus("/form", 200, "ok");
    engine::LogCapture log;
    ResultSink probe, gone, get, post;
    http_->TouchFile(server.Url("/file.bin"), probe.Callback());
    http_->TouchFile(server.Url("/gone"), gone.Callback());
    http_->Get(server.Url("/file.bin?x=1"), HTTPManager::MakeTable({{"X-Own", "1"}}), get.Callback());
    http_->Post(server.Url("/form"), std::nullopt,
                {engine::MultipartFormSection::Data("name", "value"),
                 engine::MultipartFormSection::File("doc", "bytes", "doc.txt", "text/plain")},
                post.Callback());
    ASSERT_TRUE(RunUntil([&] { return probe.done() && gone.done() && get.done() && post.done(); }));

    EXPECT_EQ(probe.request->method(), "HEAD");
    // A HEAD response has no body, so the size of the file is read from its header.
    EXPECT_EQ(probe.request->GetResponseHeader("Content-Length"), std::optional<std::string>("1234"));
    EXPECT_TRUE(gone.request->isHttpError());
    // A failed probe is logged at the ordinary level, since a file that is not there is an
    // expected answer.
    EXPECT_TRUE(std::any_of(log.entries().begin(), log.entries().end(), [](const engine::LogEntry& e) {
        return e.level == engine::LogLevel::Log && e.text.find("404") != std::string::npos;
    }));

    EXPECT_EQ(get.request->text().size(), 1234u);
    auto gets = server.requestsTo("/file.bin");
    // The probe and the GET both appear under this path, because requests are looked up without
    // their query, so the GET is picked out by method. Its target still holds the query.
    auto plainGet = std::find_if(gets.begin(), gets.end(), [](auto& r) { return r.method == "GET"; });
    ASSERT_NE(plainGet, gets.end());
    EXPECT_EQ(plainGet->target, "/file.bin?x=1");
    EXPECT_EQ(plainGet->header("X-Own"), "1");
    // The table passed by the caller is used in place of the default headers and is not merged
    // with them.
    EXPECT_FALSE(plainGet->hasHeader("sig"));

    auto posts = server.requestsTo("/form");
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(posts[0].parts.size(), 2u);
    // The server lists sections by name, so doc comes first although it was added second.
    EXPECT_EQ(posts[0].parts[0].name, "doc");
    EXPECT_EQ(posts[0].parts[0].fileName, "doc.txt");
    EXPECT_EQ(posts[0].parts[0].content, "bytes");
    EXPECT_EQ(posts[0].parts[1].name, "name");
    EXPECT_EQ(posts[0].parts[1].content, "value");
}

}  // namespace
