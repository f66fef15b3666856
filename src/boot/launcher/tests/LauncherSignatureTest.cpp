// Signed content against a local server: with the player's key set, only a version
// record and catalogs that verify are used; anything else is deleted and the game
// starts with the content at hand.
#include <gtest/gtest.h>

#include "LauncherHarness.h"
#include "base/Strings.h"
#include "content/build/ContentBuilder.h"

namespace {

using namespace launcher_test;

class LauncherSignatures : public ::testing::Test {
  protected:
    std::unique_ptr<Device> Boot(Server& server, bool withKey = true, bool installBuiltin = true) {
        DeviceOptions options;
        options.data = data_.path();
        if (installBuiltin) options.builtin = SignedSample().v1 / "aa";
        options.lookupUrls = {server.LookupUrl()};
        if (withKey) options.settings.emplace_back("content.public_key", SampleKey().PublicKeyText());
        return std::make_unique<Device>(options);
    }
    // Runs to the game and until Main reports the content it runs.
    static void ExpectContent(Device& device, int version) {
        ASSERT_TRUE(device.RunToGame()) << device.LogText();
        const std::string line = "Main: Init, content version " + std::to_string(version);
        EXPECT_TRUE(device.StepUntil([&] { return device.ScriptPrinted(line); })) << device.LogText();
    }
    Folder data_;
};

TEST_F(LauncherSignatures, ASignedUpdateIsAccepted) {
    Server server(SignedSample().v2 / "server");
    server.Start();
    auto device = Boot(server);
    ExpectContent(*device, 2);
    EXPECT_EQ(server.Requests("/dev/version.txt.sig"), 1u);
    EXPECT_EQ(server.Requests("/dev/catalog.json.sig"), 1u);
    EXPECT_FALSE(device->log().Contains("signature refused"));
    EXPECT_FALSE(device->log().Contains("content signatures are not checked"));
    // The signature stays beside the cached catalog, for the next start to check.
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json.sig"), ReadText(SignedSample().v2 / "server/catalog.json.sig"));
}

// The catalog of other content (with its hash file and bundle checksums made for it,
// so only the signature can tell) under the published signatures of version 2.
TEST_F(LauncherSignatures, ACatalogChangedAfterSigningIsRefusedAndThePreviousContentRuns) {
    Folder v3;
    const fs::path sample = fs::path(STOREY_SOURCE_DIR) / "sample";
    CopyTree(sample / "v2", v3.path() / "overlay");
    const fs::path main = v3.path() / "overlay/Assets/Scripts/Main.txt";
    WriteText(main, base::ReplaceAll(ReadText(main), "content version 2", "content version 3"));
    ASSERT_TRUE(content::build::BuildContent(sample, v3.path() / "build", {v3.path() / "overlay"}));
    Server server(v3.path() / "build/server");
    for (const char* sig : {"catalog.json.sig", "version.txt.sig"})
        fs::copy_file(SignedSample().v2 / "server" / sig, server.folder() / sig);
    ASSERT_NE(ReadText(server.folder() / "catalog.json"), ReadText(SignedSample().v2 / "server/catalog.json"));
    server.Start();

    auto device = Boot(server);
    ExpectContent(*device, 1);
    EXPECT_TRUE(device->log().Contains("downLoadHandler catalog signature refused!")) << device->LogText();
    EXPECT_FALSE(device->ScriptPrinted("content version 3"));
    EXPECT_EQ(server.Requests(".bundle"), 0u) << "nothing of the refused catalog is fetched";
    // The refused catalog replaced nothing: the cached catalog is still the built-in copy.
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json"), ReadText(device->Builtin() / "catalog.json"));
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json.sig"), ReadText(device->Builtin() / "catalog.json.sig"));
    EXPECT_FALSE(fs::exists(device->Cache() / "catalog.json.download"));
    EXPECT_FALSE(fs::exists(device->Cache() / "catalog.json.download.sig"));
}

TEST_F(LauncherSignatures, AMissingSignatureIsRefusedWhileAKeyIsSet) {
    struct Case {
        const char* missing;
        const char* line;
    } cases[] = {
        {"version.txt.sig", "checkHandler version record signature refused!"},
        {"catalog.json.sig", "downLoadHandler catalog signature refused!"},
    };
    for (const Case& c : cases) {
        Folder data;
        Server server(SignedSample().v2 / "server");
        fs::remove(server.folder() / c.missing);
        server.Start();
        DeviceOptions options{.data = data.path(), .builtin = SignedSample().v1 / "aa", .lookupUrls = {server.LookupUrl()}};
        options.settings.emplace_back("content.public_key", SampleKey().PublicKeyText());
        Device device(options);
        ExpectContent(device, 1);
        EXPECT_TRUE(device.log().Contains(c.line)) << c.missing << "\n" << device.LogText();
        EXPECT_EQ(server.Requests(".bundle"), 0u) << c.missing;
    }
}

TEST_F(LauncherSignatures, AVersionRecordWithABadSignatureIsRefused) {
    Server server(SignedSample().v2 / "server");
    WriteText(server.folder() / "version.txt.sig", SampleKey().Sign(VersionRecord("9.9.9")) + "\n");
    server.Start();
    auto device = Boot(server);
    ExpectContent(*device, 1);
    EXPECT_TRUE(device->log().Contains("checkHandler version record signature refused!")) << device->LogText();
    EXPECT_EQ(server.Requests("catalog"), 0u) << "no catalog check after a refused record";
    EXPECT_FALSE(fs::exists(device->Cache() / "version.txt"));
    EXPECT_FALSE(fs::exists(device->Cache() / "version.txt.sig"));
}

// A catalog cached while no key was set is loaded again only once it verifies: the
// next start with a key fetches it and its signature anew.
TEST_F(LauncherSignatures, ACachedCatalogWithoutASignatureIsFetchedAgain) {
    Server server(SignedSample().v2 / "server");
    server.Start();
    {
        auto device = Boot(server, /*withKey=*/false);
        ExpectContent(*device, 2);
        EXPECT_EQ(device->log().Count("content signatures are not checked"), 1u);
        fs::remove(device->Cache() / "catalog.json.sig");
    }
    server.ClearRequests();
    auto device = Boot(server, /*withKey=*/true, /*installBuiltin=*/false);
    ExpectContent(*device, 2);
    EXPECT_TRUE(device->log().Contains("checkHandler cached catalog signature refused!")) << device->LogText();
    EXPECT_EQ(server.Requests("/dev/catalog.json"), 2u);  // the catalog and its signature
    EXPECT_TRUE(fs::exists(device->Cache() / "catalog.json.sig"));
}

}  // namespace
