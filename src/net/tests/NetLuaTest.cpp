// The net module's Lua binding, driven from scripts in a LuaEnv, against test
// servers on 127.0.0.1.
#include <fstream>

#include "base/Files.h"
#include "base/Strings.h"
#include "content/build/ContentBuilder.h"
#include "scripting/LuaBridge.h"
#include "net/AES.h"
#include "net/Base64.h"
#include "net/NetLua.h"
#include "net/tests/NetTestSupport.h"

namespace {

using namespace nettest;
using Framework::Lua::LuaEnv;
using Framework::Lua::LuaValue;
using ::testing::HasSubstr;

// Adds a script environment with the net binder to the engine, client and manager of NetTest.
// Scripts run through Run or RunError, and what their callbacks store in globals is awaited with
// RunFramesUntilGlobal.
class NetLuaTest : public NetTest {
  protected:
    void SetUp() override {
        NetTest::SetUp();
        Framework::Lua::LuaEnvOptions options;
        options.binders = {&Framework::Lua::BindNet};
        // Collects what the environment reports, so that a test can check for errors raised where
        // no DoString result carries them.
        options.reporter = [this](const Framework::Lua::LuaError& e) { errors_.push_back(e.message); };
        env_ = std::make_unique<LuaEnv>(std::move(options));
    }
    void TearDown() override {
        // Goes first because scripts may still hold requests and bundles; their shares are
        // released while the manager, engine and client exist.
        env_.reset();
        NetTest::TearDown();
    }
    // Runs a chunk and returns its first result.
    LuaValue Run(const std::string& chunk) {
        // A failing chunk marks the test as failed but does not stop it: the caller gets a default
        // LuaValue, as it does for a chunk without results.
        auto results = env_->DoString(chunk);
        EXPECT_TRUE(results) << (results ? "" : results.error());
        return results && !results->empty() ? results->front() : LuaValue();
    }
    // The reverse of Run: the chunk has to fail, and its error text is returned for matching.
    std::string RunError(const std::string& chunk) {
        auto results = env_->DoString(chunk);
        EXPECT_FALSE(results) << chunk;
        return results ? std::string() : results.error();
    }
    // Steps frames until a script has set the global to something truthy, and returns false once
    // RunUntil's time limit has passed.
    bool RunFramesUntilGlobal(const std::string& name) {
        return RunUntil([&] {
            auto value = env_->GetGlobal<LuaValue>(name);
            return value && value->Truthy();
        });
    }

    std::unique_ptr<LuaEnv> env_;
    // Declared after env_ and so destroyed before it; the reset in TearDown keeps the reporter
    // from writing to a vector that is gone.
    std::vector<std::string> errors_;
};

TEST_F(NetLuaTest, HeaderTableIsSharedWithNativeCode) {
    EXPECT_EQ(Run("return HTTPManager.HEADERS['User-Agent']").AsString(), "Norvik client");
    // Writes through the proxy reach the native table: assigning nil removes an entry, and the
    // number 5 is stored as the text "5".
    Run("HTTPManager.HEADERS.Udid = 'from-lua'; HTTPManager.HEADERS.sig = nil; HTTPManager.HEADERS['X-New'] "
        "= 5");
    EXPECT_EQ(*HTTPManager::HEADERS().Find("Udid"), "from-lua");
    EXPECT_FALSE(HTTPManager::HEADERS().Contains("sig"));
    EXPECT_EQ(*HTTPManager::HEADERS().Find("X-New"), "5");
    HTTPManager::HEADERS().Set("Locale", "en");
    EXPECT_EQ(Run("return HTTPManager.HEADERS.Locale").AsString(), "en");

    // pairs() walks the native order; the instance form sees the same table.
    auto order = Run(R"(
        local names = {}
        for k, v in pairs(HTTPManager.HEADERS) do names[#names + 1] = k .. '=' .. v end
        return table.concat(names, ';'))");
    // Built from the native table itself, so the check does not depend on which headers are set,
    // just on both sides walking them alike.
    std::vector<std::string> expected;
    for (const auto& [k, v] : HTTPManager::HEADERS()) expected.push_back(k + "=" + v);
    EXPECT_EQ(order.AsString(), base::Join(expected, ";"));

    // Replacing the whole table (a script table has no order: by name).
    Run("HTTPManager.HEADERS = { b = '2', a = '1' }");
    std::vector<std::pair<std::string, std::string>> now(HTTPManager::HEADERS().begin(),
                                                         HTTPManager::HEADERS().end());
    EXPECT_EQ(now, (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
    EXPECT_THAT(RunError("HTTPManager.HEADERS.x = {}"), HasSubstr("header values are strings"));
}

TEST_F(NetLuaTest, BuildingRequestsFromScripts) {
    // The parameter block: entries by name, numbers and booleans as text.
    auto block =
        Run("return HTTPManager.EncodeParams({ locale = 'en', appver = 17, ok = true, ratio = 0.5 })");
    // The block carries "+" as "%2B", which has to be undone before the text is Base64 again.
    auto json = Common::Utils::AES::Decrypt(base::ReplaceAll(block.AsString(), "%2B", "+"));
    ASSERT_TRUE(json) << json.error();
    // The script wrote locale first, yet appver leads: ToTable sorts by name, and ValueText turns
    // 17, true and 0.5 into strings.
    EXPECT_EQ(*json, R"({"appver":"17","locale":"en","ok":"true","ratio":"0.5"})");
    // A colon call passes Instance as an extra first argument, so the binding has to accept both
    // this form and the plain one.
    EXPECT_EQ(Run("return HTTPManager.Instance:EncodeParams({})").AsString(),
              *HTTPManager::Instance()->EncodeParams({}));
    EXPECT_THAT(RunError("HTTPManager.EncodeParams({ f = print })"), HasSubstr("values must be strings"));

    // HEADERS passed as the header table keeps its native order and values.
    auto url = Run(R"(
        local req = HTTPManager.SendGet('http://127.0.0.1:9/q', HTTPManager.HEADERS, { data = 'B%2B/=' })
        return req.url .. ' ' .. tostring(req.isSent))");
    // The value arrives as given, with its "%2B" not escaped a second time. SendGet builds the
    // request without sending it, so nothing has to listen on port 9.
    EXPECT_EQ(url.AsString(), "http://127.0.0.1:9/q?data=B%2B/= false");
    auto post = Run(R"(
        local req = HTTPManager.Instance:SendPost('http://127.0.0.1:9/p', nil, { a = '1', b = '{}', c = 'x y' })
        return req.method)");
    EXPECT_EQ(post.AsString(), "POST");
    auto refused = Run(R"(
        local req = HTTPManager.SendGet('http://127.0.0.1:9/q', { ['X-Bad'] = 'a\r\nX-Injected: 1' }, nil)
        return tostring(req.isDone) .. ' ' .. tostring(req.isNetworkError))");
    // A line break in a header value does not raise a script error here: the script gets a request
    // that is already done with a network error. SetRequestHeader below does raise one.
    EXPECT_EQ(refused.AsString(), "true true");
    EXPECT_THAT(RunError("local r = HTTPManager.SendGet('http://127.0.0.1:9/q', nil, nil); "
                         "r:SetRequestHeader('A', 'b\\nc')"),
                HasSubstr("SetRequestHeader"));
    EXPECT_THAT(RunError("HTTPManager.SendGet('http://127.0.0.1:9/q', 'not a table', nil)"),
                HasSubstr("must be a table"));
}

TEST_F(NetLuaTest, RoutinesCallBackIntoScripts) {
    auto& server = Server();
    server.ServeStatus("/missing", 404, "nope");
    server.ServeBytes("/file.txt", "file body");
    server.ServeStatus("/upload", 200, "stored");
    server.ServeBytes("/b/ui.bundle", *content::build::MakeBundleBytes({{"a.txt", "hello"}}));
    // The server's port is known just at run time, so the addresses and paths reach the script as
    // globals, set before the chunk runs.
    ASSERT_TRUE(env_->SetGlobal("BASE", "http://127.0.0.1:" + std::to_string(server.port())));
    ASSERT_TRUE(env_->SetGlobal("TARGET", (persistent() / "dl" / "f.txt").string()));
    ASSERT_TRUE(env_->SetGlobal("PICTURE", Common::Utils::Base64Encode(std::string("0123456789ab"))));
    // The chunk starts six operations and ends before their callbacks run in later frames. The
    // callbacks therefore leave their results in globals, which the loop below waits for.
    Run(R"(
        HTTPManager.SendHttpRequest(BASE .. '/missing', 'GET', nil, nil, function(req)
            missing = { code = req.responseCode, http = req.isHttpError, text = req.text }
        end, 5)
        progress = 0
        HTTPManager.Instance:DownloadFile(BASE .. '/file.txt', TARGET, function(req)
            downloaded = { code = req.responseCode, bytes = req.downloadedBytes, length = req:GetResponseHeader('Content-Length') }
        end, function(fraction, bytes, total) progress = progress + 1; lastTotal = total end, 5)
        HTTPManager.UploadFile(BASE .. '/upload', PICTURE, 'n', 'u1', '', function(req) uploaded = req.text end,
            function(fraction, bytes, total) uploadTotal = total end)
        HTTPManager.GetAssetBundle(BASE .. '/b/ui.bundle', function(bundle)
            bundleText = bundle:ReadEntry('a.txt') .. ' from ' .. bundle.name
        end, function(code, message) bundleError = message end)
        HTTPManager.GetAssetBundle(BASE .. '/missing', function() end, function(code, message) bundleFailure = code end)
        HTTPManager.TouchFile(BASE .. '/file.txt', function(req) touched = req.method end)
    )");
    // Each name gets its own time limit. A failed bundle download would set bundleError, which is
    // not awaited, and so show up here as a missing bundleText.
    for (const char* name : {"missing", "downloaded", "uploaded", "bundleText", "bundleFailure", "touched"})
        ASSERT_TRUE(RunFramesUntilGlobal(name)) << name;

    EXPECT_EQ(Run("return missing.code").AsInteger(), 404);
    EXPECT_TRUE(Run("return missing.http").AsBool());
    EXPECT_EQ(Run("return missing.text").AsString(), "nope");
    EXPECT_EQ(Run("return downloaded.code").AsInteger(), 200);
    // "file body" has 9 bytes, and the byte count, the Content-Length text and the last reported
    // total must agree on that.
    EXPECT_EQ(Run("return downloaded.bytes").AsInteger(), 9);
    EXPECT_EQ(Run("return downloaded.length").AsString(), "9");
    // How often progress is reported depends on how the transfer is split over the frames, so the
    // test asks for at least one report.
    EXPECT_GE(Run("return progress").AsInteger(), 1);
    EXPECT_EQ(Run("return lastTotal").AsInteger(), 9);
    EXPECT_EQ(*base::ReadFile(persistent() / "dl" / "f.txt"), "file body");
    EXPECT_EQ(Run("return uploaded").AsString(), "stored");
    // The empty string passed to UploadFile adds no part of its own.
    EXPECT_EQ(server.requestsTo("/upload").at(0).parts.size(), 2u);  // picture, user_id
    EXPECT_EQ(Run("return bundleText").AsString(), "hello from ui.bundle");
    EXPECT_EQ(Run("return bundleFailure").AsInteger(), 404);
    EXPECT_EQ(Run("return touched").AsString(), "HEAD");
    // An error inside a callback cannot fail Run, which has returned by then, so it is looked for
    // here. front() is evaluated just when the check fails, when the list has an entry.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(NetLuaTest, SyncCallsAndStreamingText) {
    auto& server = Server();
    server.ServeBytes("/s", "sync body");
    server.ServeBytes("/b/ui.bundle", *content::build::MakeBundleBytes({{"a.txt", "cached"}}));
    std::filesystem::create_directories(streaming() / "t");
    std::ofstream(streaming() / "t" / "x.txt") << "streamed";
    ASSERT_TRUE(env_->SetGlobal("BASE", "http://127.0.0.1:" + std::to_string(server.port())));
    // The test steps no frames here: the synchronous call has to return with the body already
    // there.
    EXPECT_EQ(Run("return HTTPManager.SendHttpRequestSync(BASE .. '/s', 'GET', nil, nil, 5).text").AsString(),
              "sync body");
    EXPECT_EQ(Run("return HTTPManager.LoadStreamingTextAsset('t/x.txt')").AsString(), "streamed");
    // A path that leads out of the streaming folder gives empty text, not a script error.
    EXPECT_EQ(Run("return HTTPManager.LoadStreamingTextAsset('../x.txt')").AsString(), "");

    // cachedReq is a global so that the request outlives this chunk and the later ones can ask for
    // its state. The assert turns a refused Send into a failed chunk.
    Run(R"(
        cachedReq = HTTPManager.CreateAssetBundleCache(BASE .. '/b/ui.bundle', 0, 'abc123')
        assert(cachedReq:Send())
    )");
    ASSERT_TRUE(RunUntil([&] { return Run("return cachedReq.isDone").AsBool(); }));
    EXPECT_EQ(Run("return cachedReq:GetAssetBundle():ReadEntry('a.txt')").AsString(), "cached");
    // Asking a plain GET for a bundle raises a script error instead of returning nil.
    EXPECT_THAT(RunError("HTTPManager.SendGet(BASE .. '/s', nil, nil):GetAssetBundle()"),
                HasSubstr("not a bundle request"));
}

}  // namespace
