/*
 * Runs a content server on a loopback port and checks over HTTP the lookup route that tells a
 * launcher where its update content lives. The fixture lays out a small content folder; Start adds
 * the route, binds, starts the server and returns a client, which the tests use to read the lookup
 * reply and to fetch files through the platform folder. A reply is JSON whose data field holds a
 * second JSON text, so it is parsed in two steps. The last two tests start no server and check
 * which platform names are refused and how the URL is escaped.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "boot/launcher/LauncherRecords.h"
#include "content/server/ContentServer.h"
#include "content/server/LookupRoute.h"
#include "engine/core/Log.h"
#include "engine/web/testing/TestHttpServer.h"

namespace {

namespace fs = std::filesystem;
using content::server::AddLookupRoute;
using content::server::ContentServer;
using content::server::LookupRouteOptions;

class LookupRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);
        // Each byte is the digit of its own offset, so a range reply shows which bytes were sent.
        std::ofstream(temp_.path() / "catalog.json", std::ios::binary) << "0123456789";
        fs::create_directories(temp_.path() / "sub");
        std::ofstream(temp_.path() / "sub" / "b.bundle", std::ios::binary) << "bundle";
    }
    void TearDown() override {
        if (server_) server_->Stop();
        engine::Log::SetConsoleEnabled(true);
    }
    httplib::Client Start(LookupRouteOptions options) {
        server_ = std::make_unique<ContentServer>(temp_.path());
        // An ASSERT macro returns without a value, so a helper that returns a client has to use
        // EXPECT.
        EXPECT_TRUE(AddLookupRoute(*server_, std::move(options)));
        // Port 0 lets the system choose a free port, so the client's port can only be read after
        // Bind.
        auto port = server_->Bind("127.0.0.1", 0);
        EXPECT_TRUE(port);
        server_->SetRequestLogging(false);
        server_->Start();
        return httplib::Client("127.0.0.1", server_->port());
    }

    base::testing::TempDir temp_;
    // Declared after temp_, so it is destroyed first, while the content folder still exists.
    std::unique_ptr<ContentServer> server_;
};

TEST_F(LookupRouteTest, AnswersWithItsOwnAddressAndServesThePlatformFolder) {
    auto client = Start({});
    auto reply = client.Get("/sunkettle/ServerLink/server/getUrl4codeAndType?code=x&type=all");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    auto outer = Common::Utils::ParseJsonRecord<Game::ServerListData<std::string>>(reply->body);
    ASSERT_TRUE(outer && *outer && (*outer)->data);
    auto inner = Common::Utils::ParseJsonRecord<Game::QuarnelHotUpdateData>(*(*outer)->data);
    ASSERT_TRUE(inner && *inner);
    // With no updateUrl in the options, the reply carries the server's own base URL.
    EXPECT_EQ((*inner)->updateUrl, server_->BaseUrl());

    auto direct = client.Get("/catalog.json");
    auto prefixed = client.Get("/dev/catalog.json");
    ASSERT_TRUE(direct && prefixed);
    EXPECT_EQ(prefixed->status, 200);
    EXPECT_EQ(prefixed->body, direct->body);
    auto nested = client.Get("/dev/sub/b.bundle");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->body, "bundle");

    // Ranges and the end-of-file answer work under the folder as at the root.
    auto part = client.Get("/dev/catalog.json", {{"Range", "bytes=4-"}});
    ASSERT_TRUE(part);
    // The file has 10 bytes, so "bytes=4-" covers offsets 4 to 9, six bytes.
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "456789");
    auto past = client.Get("/dev/catalog.json", {{"Range", "bytes=10-"}});
    ASSERT_TRUE(past);
    // The last offset is 9, so a range that starts at 10 holds no byte.
    EXPECT_EQ(past->status, 416);

    // The folder never leads outside the content folder.
    auto climb2 = client.Get("/dev/%2e%2e/%2e%2e/etc/passwd");
    ASSERT_TRUE(climb2);
    EXPECT_EQ(climb2->status, 404);
}

TEST_F(LookupRouteTest, ChosenUrlPlatformAndAccessCode) {
    LookupRouteOptions options;
    options.updateUrl = "http://cdn.example/tally_online_hotupdate";
    options.platform = "android";
    options.accessCode = "right";
    auto client = Start(options);
    auto wrong = client.Get("/sunkettle/ServerLink/server/getUrl4codeAndType?code=wrong&type=all");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    auto right = client.Get("/sunkettle/ServerLink/server/getUrl4codeAndType?code=right&type=all");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 200);
    // This part of the URL has no slash or quote, so it reads the same in the raw body however the
    // nested JSON is escaped.
    EXPECT_NE(right->body.find("tally_online_hotupdate"), std::string::npos);
    auto file = client.Get("/android/catalog.json");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    // A chosen platform replaces the default "dev" folder; it is not added beside it.
    auto other = client.Get("/dev/catalog.json");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST(LookupRoute, RefusesAPlatformThatIsNotAPlainName) {
    engine::Log::SetConsoleEnabled(false);
    base::testing::TempDir temp;
    ContentServer server(temp.path());
    for (const char* bad : {"../x", "a/b", "..", "a b", "(.*)"}) {
        LookupRouteOptions options;
        options.platform = bad;
        EXPECT_FALSE(AddLookupRoute(server, options)) << bad;
    }
    engine::Log::SetConsoleEnabled(true);
}

TEST(LookupRoute, ReplyBodyEscapesTheUrl) {
    // The quotes are escaped twice, once in the inner record and once more when that record
    // becomes a string in the outer one; both parses must undo this exactly.
    const std::string body = content::server::LookupReplyBody("http://h/\"x\"");
    auto outer = Common::Utils::ParseJsonRecord<Game::ServerListData<std::string>>(body);
    ASSERT_TRUE(outer && *outer && (*outer)->data);
    auto inner = Common::Utils::ParseJsonRecord<Game::QuarnelHotUpdateData>(*(*outer)->data);
    ASSERT_TRUE(inner && *inner);
    EXPECT_EQ((*inner)->updateUrl, "http://h/\"x\"");
}

}  // namespace
