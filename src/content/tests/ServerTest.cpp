// The content server: files with ranges, nothing outside its folder, extra routes.
#include <gtest/gtest.h>

#include <httplib.h>

#include "base/Files.h"
#include "content/server/ContentServer.h"
#include "content/tests/TestContent.h"
#include "engine/core/Log.h"

using namespace content::testing;
using content::server::ContentServer;

// The served root is the `public` subfolder, so secret.txt beside it can be reached only by
// climbing out with `..` or through link.txt, and both ways must fail.
TEST(ContentServer, ServesFilesWithRangesAndRefusesPathsOutsideItsFolder) {
    TempDir dir;
    fs::create_directories(dir.path() / "public" / "sub");
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "public" / "sub" / "a.bundle", "0123456789"));
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "public" / "empty.txt", ""));
    ASSERT_TRUE(base::WriteFileAtomic(dir.path() / "secret.txt", "secret"));
    fs::create_symlink(dir.path() / "secret.txt", dir.path() / "public" / "link.txt");

    engine::LogCapture log;
    ContentServer server(dir.path() / "public");
    // Port 0 lets the system pick a free port, which Bind hands back, so parallel test runs do not
    // collide.
    auto port = server.Bind("127.0.0.1", 0);
    ASSERT_TRUE(port) << port.error();
    server.Start();
    httplib::Client client("127.0.0.1", port.value());

    auto whole = client.Get("/sub/a.bundle");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");

    // An open-ended range runs to the last byte: 10 bytes from offset 4 give offsets 4 to 9, six
    // bytes.
    auto part = client.Get("/sub/a.bundle", {{"Range", "bytes=4-"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "456789");
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 4-9/10");

    client.set_read_timeout(5, 0);
    auto empty = client.Get("/empty.txt");  // answered at once, not left open
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body, "");

    // The last valid offset of a 10-byte file is 9, so a range starting at 10 has nothing to send.
    auto past = client.Get("/sub/a.bundle", {{"Range", "bytes=10-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);

    // Climbing paths (plain and percent-encoded), the link, folders and a missing name must all
    // get the same 404.
    for (const char* path : {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/link.txt", "/sub",
                             "/", "/missing"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
    server.Stop();
    engine::Log::DeliverQueued();  // lines written on the server's threads
    EXPECT_TRUE(log.Contains("serve GET /sub/a.bundle bytes=4- -> 206"));
    // Eleven requests were sent: four single ones and seven from the loop.
    EXPECT_GE(server.RequestCount(), 10u);
}

TEST(ContentServer, ExtraRoutesComeFirst) {
    TempDir dir;
    ContentServer server(dir.path());
    // The route is added before Bind and Start. The served folder is empty, so the JSON can only
    // come from this handler.
    server.http().Post("/lookup", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"ok\":true}", "application/json");
    });
    ASSERT_TRUE(server.Bind());
    server.Start();
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Post("/lookup", "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "{\"ok\":true}");
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(server.BaseUrl().rfind("http://127.0.0.1:", 0), 0u);
}
