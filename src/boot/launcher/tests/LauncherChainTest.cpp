// The whole chain against a content server on loopback: lookup, version and
// catalog checks, download with progress, scripts.
#include <gtest/gtest.h>

#include <regex>

#include "LauncherHarness.h"
#include "boot/launcher/LauncherText.h"
#include "base/Hash.h"
#include "define/GameDefine.h"
#include "engine/core/Prefs.h"

namespace {

using namespace launcher_test;

// The data folder belongs to the fixture and not to the device, so two devices booted one after
// the other in a test work on the same cache. That is how a restart of the application is played
// out.
class LauncherChain : public ::testing::Test {
  protected:
    // With installBuiltin false, options.builtin stays unset, and the device has to get by on what
    // an earlier boot left in the data folder.
    std::unique_ptr<Device> Boot(Server& server, bool installBuiltin = true) {
        DeviceOptions options;
        options.data = data_.path();
        if (installBuiltin) options.builtin = Sample().v1 / "aa";
        options.lookupUrls = {server.LookupUrl()};
        return std::make_unique<Device>(options);
    }
    Folder data_;
};

TEST_F(LauncherChain, FirstRunUsesTheBuiltinCatalogAndASecondStartDownloadsNothing) {
    Server server(Sample().v1 / "server");
    server.Start();
    {
        // The inner block ends this device's life before the second one boots on the same folder.
        auto device = Boot(server);
        ASSERT_TRUE(device->RunToRest()) << device->LogText();
        EXPECT_EQ(Game::GameDefine::ASSETS_CDN_URL(), server.ContentUrl());
        EXPECT_EQ(engine::Prefs::GetString("CDN_URL"), server.ContentUrl());
        // The built-in catalog became the cached one: no catalog download.
        EXPECT_EQ(server.Requests("catalog.json"), 0u);
        // The hash file is still fetched once. It equals the hash of the catalog at hand, which is
        // what makes the catalog download needless.
        EXPECT_EQ(server.Requests("/dev/catalog.hash"), 1u);
        EXPECT_EQ(ReadText(device->Cache() / "catalog.json"), ReadText(Sample().v1 / "aa" / "catalog.json"));
        // The comparison is on the whole text, so the sample's hash file must hold exactly the hex
        // MD5 of the catalog, without a trailing newline.
        EXPECT_EQ(base::Md5FileHex(device->Cache() / "catalog.json").value(),
                  ReadText(Sample().v1 / "aa" / "catalog.hash"));
        // The one bundle the application does not ship is offered, nothing else.
        ASSERT_TRUE(device->PromptOpen()) << device->LogText();
        // The size is read from the sample file, so the expected text follows the sample when it
        // changes.
        const auto audioBytes = std::filesystem::file_size(Sample().v1 / "server" / "audio.bundle");
        EXPECT_EQ(device->PromptText(), "Version 10000.1 needs a download of " +
                                            Game::LauncherText::Fixed2(Game::LauncherText::Megabytes(static_cast<double>(audioBytes))) +
                                            "MB. Continue?");
        device->Confirm();
        ASSERT_TRUE(device->StepUntil([&] { return device->Entered(); })) << device->LogText();
        // The two counts work as a pair: one bundle request in total, and that one is for the
        // audio bundle.
        EXPECT_EQ(server.Requests(".bundle"), 1u);
        EXPECT_EQ(server.Requests("/dev/audio.bundle"), 1u);
        ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
            << device->LogText();
    }
    // The server's counts run on across devices. Without this, the audio download of the first run
    // would break the zero check below.
    server.ClearRequests();
    {
        auto device = Boot(server, false);
        ASSERT_TRUE(device->RunToRest()) << device->LogText();
        EXPECT_TRUE(device->Entered());
        EXPECT_FALSE(device->PromptOpen());
        EXPECT_EQ(server.Requests(".bundle"), 0u);
        EXPECT_EQ(server.Requests("catalog.json"), 0u);
        ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 1"); }))
            << device->LogText();
    }
}

TEST_F(LauncherChain, AChangedCatalogIsDownloadedWithProgressAndTheScriptsStartWithTheNewContent) {
    // The server holds the second content version while Boot installs the first as built-in, so
    // the hashes differ and the catalog has to be fetched.
    Server server(Sample().v2 / "server");
    server.Start();
    auto device = Boot(server);
    ASSERT_TRUE(device->RunToRest());
    EXPECT_EQ(server.Requests("/dev/catalog.json"), 1u);
    EXPECT_EQ(ReadText(device->Cache() / "catalog.json"), ReadText(server.folder() / "catalog.json"));
    // Catalog and hash have to be replaced together, since a cached pair that does not match is
    // thrown away by the cache validation.
    EXPECT_EQ(ReadText(device->Cache() / "catalog.hash"), ReadText(server.folder() / "catalog.hash"));
    ASSERT_TRUE(device->PromptOpen());
    // The target version is the server's version number and resource version.
    EXPECT_NE(device->PromptText().find("10000.2"), std::string::npos) << device->PromptText();
    EXPECT_NE(device->PromptText().find("MB"), std::string::npos) << device->PromptText();
    // Texts shown during the checks have another form, so only those added after this index are
    // matched against the download pattern.
    const size_t before = device->ProgressTexts().size();
    device->Confirm();
    ASSERT_TRUE(device->StepUntil([&] { return device->Entered(); }));

    // Every progress line is "<done>/<total>MB[<percent>%]"; the last one ends in [100%].
    const std::regex line(R"(.*\d+\.\d/\d+\.\dMB\[\d+(\.\d)?%\]$)");
    // The leading .* leaves room for a label before the sizes. The percentage may have one decimal
    // at most: "[37.5%]" and "[100%]" match, "[37.53%]" does not.
    std::vector<std::string> lines;
    for (size_t i = before; i < device->ProgressTexts().size(); ++i)
        if (!device->ProgressTexts()[i].empty()) lines.push_back(device->ProgressTexts()[i]);
    ASSERT_FALSE(lines.empty());
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
    // The final line (the log label keeps the last one shown).
    EXPECT_TRUE(std::regex_match(device->LastProgressLine(), line)) << device->LastProgressLine();
    EXPECT_TRUE(device->LastProgressLine().ends_with("[100%]")) << device->LastProgressLine();
    // At the end the bytes received are the total announced before the first byte.
    std::smatch sizes;
    // The match results point into the searched string, so it has to be a named variable that
    // outlives them.
    const std::string last = device->LastProgressLine();
    ASSERT_TRUE(std::regex_search(last, sizes, std::regex(R"((\d+\.\d)/(\d+\.\d)MB)")));
    EXPECT_EQ(sizes[1].str(), sizes[2].str()) << last;
    EXPECT_EQ(device->ProgressText(), "");  // EnterGame clears it
    EXPECT_FLOAT_EQ(device->Progress(), 0.1f);

    ASSERT_TRUE(device->StepUntil([&] { return device->ScriptPrinted("Main: Init, content version 2"); }))
        << device->LogText();
    // The scripts must not have started on the old content first and been restarted after the
    // download.
    EXPECT_FALSE(device->ScriptPrinted("Main: Init, content version 1"));
    EXPECT_TRUE(CorruptCachedBundles(device->Cache()).empty());
}

}  // namespace
