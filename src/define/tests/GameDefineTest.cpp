/*
 * Exercises VersionInfo's parsing, defaults and fallbacks, along with the language and endpoint
 * lookups of GameDefine. The fixture points a headless engine at a temporary streaming-assets
 * folder, and tests supply a local record by writing its file and a server record by assigning
 * TarStr. Parsed records stay with their engine, so a test that needs a second record starts
 * another engine first. The last test passes sample, kept and broken texts through the fuzz entry.
 */
#include "define/GameDefine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/testing/FuzzInputs.h"
#include "base/testing/TempDir.h"
#include "define/testing/VersionRecordFuzz.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/testing/HeadlessEngineTest.h"

namespace {

using Game::GameDefine;
using VersionInfo = Game::GameDefine::VersionInfo;
namespace fs = std::filesystem;

class VersionInfoTest : public engine::testing::HeadlessEngineTest {
protected:
    void SetUp() override {
        // Opening an output stream creates a file but no folder, so "aa" must exist before
        // WriteLocal is called.
        fs::create_directories(streaming_ / "aa");
        HeadlessEngineTest::SetUp();
    }
    void AdjustOptions(engine::EngineOptions& options) override { options.streamingAssetsPath = streaming_; }
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before an accessor can read it.
    void WriteLocal(const std::string& text) { std::ofstream(streaming_ / "aa" / "version.txt") << text; }

    // Members are initialized in declaration order, and streaming_ takes its path from temp_, so
    // temp_ has to stay first.
    base::testing::TempDir temp_;
    fs::path streaming_ = temp_.path();
};

// VerInt depends only on its argument, so this test runs without the fixture and without an
// engine.
TEST(VerInt, DigitRunsWeighted) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading zeros and missing parts simply add nothing: "0.9.12" is 0 + 900 + 12 = 912, and
    // "1.2" is 10000 + 200 = 10200. The two long cases saturate at different weights, one in the
    // first run and one in the second.
    const Case cases[] = {
        {"1.0.0", 10000}, {"0.9.12", 912},  {"1.2", 10200},    {"build3", 30000}, {"", 0},
        {"1.10.0", 11000}, {"1.2.3.4", 10207}, {"2", 20000},   {"1.2.3", 10203},  {"v.x", 0},
        // A 30-digit run saturates instead of wrapping into a small or negative number.
        {"123456789012345678901234567890", 2147483647},
        {"1.123456789012345678901234567890", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(VersionInfo::VerInt(c.text), c.expected) << c.text;
}

TEST_F(VersionInfoTest, DefaultsWithoutAnyRecord) {
    // This access happens before any file exists. It must not make the null result permanent,
    // which the end of the test relies on.
    EXPECT_EQ(VersionInfo::Data(), nullptr);
    EXPECT_EQ(VersionInfo::AppVer(), "1.0.0");
    EXPECT_EQ(VersionInfo::NewVer(), "1.0.0");
    EXPECT_EQ(VersionInfo::ForceUpdate(), 0);
    EXPECT_EQ(VersionInfo::ResVer(), "1");
    EXPECT_TRUE(VersionInfo::ClearCache());
    EXPECT_TRUE(VersionInfo::CustomDownloader());
    EXPECT_FALSE(VersionInfo::EnableUpdate());
    EXPECT_TRUE(VersionInfo::IsDebug());
    EXPECT_EQ(VersionInfo::Locale(), "cn_dev");
    EXPECT_EQ(VersionInfo::Channel(), "Default");
    EXPECT_EQ(VersionInfo::FrameRate(), "60");
    EXPECT_FALSE(VersionInfo::CurPlatform().has_value());
    // The record is searched again on the next access.
    WriteLocal("{app_ver=\"2.0.1\",}");
    EXPECT_EQ(VersionInfo::AppVer(), "2.0.1");
}

TEST_F(VersionInfoTest, LocalRecordAndPlatformEntry) {
    // This record has a "version =" prefix, while other tests use a bare table, so both forms are
    // covered. The top-level platform and the entry's own platform differ on purpose, to tell
    // CurPlatform and Platform apart.
    WriteLocal(R"(version = {
        app_ver = "1.2.0", res_ver = "5", platform = "android_google_play", enable_update = "true",
        date = "2026-12-01", channel = "gp",
        platform_list = {
            android_google_play = { locale = "en_us", device = "android", platform = "android", isDebug = "True", },
        },
    })");
    EXPECT_EQ(VersionInfo::AppVer(), "1.2.0");
    EXPECT_EQ(VersionInfo::AppVerInt(), 10200);
    EXPECT_TRUE(VersionInfo::EnableUpdate());
    EXPECT_TRUE(VersionInfo::IsGoogPlayVersion());
    EXPECT_EQ(VersionInfo::Locale(), "en_us");
    EXPECT_EQ(VersionInfo::Device(), "android");
    EXPECT_EQ(VersionInfo::Platform(), "android");
    EXPECT_FALSE(VersionInfo::IsDebug());  // "True" is not "true"
    EXPECT_EQ(VersionInfo::Channel(), "gp");
    // Without a server record: NewVer default, ResVer and Date from the local record.
    EXPECT_EQ(VersionInfo::NewVer(), "1.0.0");
    EXPECT_EQ(VersionInfo::ResVer(), "5");
    EXPECT_EQ(VersionInfo::Date(), std::optional<std::string>("2026-12-01"));
}

TEST_F(VersionInfoTest, MissingPlatformEntryGivesEntryDefaults) {
    // The first text names a platform that has no entry in the list; the second has a list but no
    // top-level platform. Both must end at the entry defaults and not pick up the unrelated
    // "android" entry.
    for (const char* text : {"{platform=\"ios\", platform_list={android={locale=\"x\",},},}",
                             "{platform_list={android={locale=\"x\",},},}"}) {
        // The parsed record goes away with its engine; without a restart, the first text's record
        // would also answer for the second text.
        engine_.reset();
        WriteLocal(text);
        StartEngine();
        EXPECT_EQ(VersionInfo::Locale(), "cn_dev") << text;
        EXPECT_EQ(VersionInfo::Device(), "iphone") << text;
        EXPECT_EQ(VersionInfo::Platform(), "dev") << text;
        EXPECT_TRUE(VersionInfo::IsDebug()) << text;
    }
}

TEST_F(VersionInfoTest, ServerRecordThenLocal) {
    WriteLocal("{app_ver=\"1.0.0\", res_ver=\"3\", date=\"local\",}");
    // The server record leaves out "res_ver" and "date" so that both fall back to the local one.
    // The value "no" checks that a switch with default "true" turns off for anything but "true".
    VersionInfo::TarStr() = "{app_ver=\"1.1.0\", force_update=\"2\", del_cache=\"false\", custom_downloader=\"no\",}";
    // 1.1.0 gives 10000 + 100 + 0 = 10100.
    EXPECT_EQ(VersionInfo::NewVerInt(), 10100);
    EXPECT_EQ(VersionInfo::ForceUpdate(), 2);
    EXPECT_FALSE(VersionInfo::ClearCache());
    EXPECT_FALSE(VersionInfo::CustomDownloader());
    EXPECT_EQ(VersionInfo::ResVer(), "3");  // the server record has none
    EXPECT_EQ(VersionInfo::Date(), std::optional<std::string>("local"));
    // Once parsed the server record stays in use.
    VersionInfo::TarStr() = "{app_ver=\"9.0.0\",}";
    EXPECT_EQ(VersionInfo::NewVer(), "1.1.0");
}

TEST_F(VersionInfoTest, ForceUpdateThatIsNotAWholeNumberCountsAsZero) {
    // These cover a fraction, letters, an empty value and a number too large for int.
    for (const char* value : {"1.5", "abc", "", "99999999999"}) {
        // A new engine for each value is needed because a server record, once parsed, would ignore
        // the next TarStr.
        StartEngine();
        VersionInfo::TarStr() = std::string("{force_update=\"") + value + "\",}";
        EXPECT_EQ(VersionInfo::ForceUpdate(), 0) << value;
    }
}

TEST_F(VersionInfoTest, LanguageWalk) {
    struct Case {
        const char* device;
        const char* code;
        const char* name;
    };
    // "Chinese" is part of both "ChineseSimplified" and "ChineseTraditional", so its result
    // depends on the "cn" row coming first. "Italian" matches no row and shows that the two
    // fallbacks are separate: code "en" but name "Russian".
    const Case cases[] = {
        {"Chinese", "cn", "ChineseSimplified"}, {"English", "en", "English"},
        {"ChineseTraditional", "tc", "ChineseTraditional"}, {"Italian", "en", "Russian"},
        {"Arabic", "ar", "Arabic"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameDefine::SimpleLanguageFor(c.device), c.code) << c.device;
        EXPECT_EQ(GameDefine::FullLanguageFor(c.device), c.name) << c.device;
    }
    // This goes through the overload without an argument, which takes the language from the
    // engine.
    engine::Application::SetSystemLanguage(engine::SystemLanguage::Chinese);
    EXPECT_EQ(GameDefine::SimpleLanguage(), "cn");
    EXPECT_EQ(GameDefine::LANGUAGE_AERA_FULL_NAME().size(), 16u);
}

TEST_F(VersionInfoTest, LookupEndpointsComeFromSettings) {
    // No record is written in this test, so IsDebug is true and CDN gives the debug list.
    ASSERT_EQ(GameDefine::CDN().size(), 1u);
    EXPECT_NE(GameDefine::CDN()[0].find("/ServerLink/server/getUrl4codeAndType?code="), std::string::npos);
    EXPECT_NE(GameDefine::CDN()[0].find("&type=all"), std::string::npos);
    // The lists belong to the engine and were already read above, so the override is set on a new
    // engine before its first read.
    StartEngine();
    engine_->settings().Set("launcher.lookup_urls", "http://127.0.0.1:1/a, http://127.0.0.1:2/b");
    // The release list is asked for directly because CDN would pick the debug one here. The space
    // after the comma in the setting must not end up in the second address.
    EXPECT_EQ(GameDefine::arrPubCDN(), (std::vector<std::string>{"http://127.0.0.1:1/a", "http://127.0.0.1:2/b"}));
    EXPECT_TRUE(GameDefine::ASSETS_CDN_URL().empty());
    // The accessor returns a reference, so the assignment changes the stored value that the next
    // call reads.
    GameDefine::ASSETS_CDN_URL() = "http://cdn";
    EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), "http://cdn");
}

// The fuzz entry's rules hold for the shipped records, a few broken ones, and the
// inputs kept from fuzzing (tests/fuzz/version_record).
TEST(VersionRecordFuzz, ShippedAndKeptInputsHold) {
    auto inputs = base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/version_record");
    for (const char* file : {"/sample/version.txt", "/sample/v2/version.txt", "/docs/minimal-game/version.txt"}) {
        auto text = base::ReadFile(std::string(STOREY_SOURCE_DIR) + file);
        // The text is dereferenced just below, so a file that cannot be read has to end the test
        // here.
        ASSERT_TRUE(text) << file;
        inputs.push_back({file, *text});
    }
    // These are an empty text, an unclosed table, a number beyond int and an unquoted negative
    // value.
    for (const char* text : {"", "{", "{app_ver=\"2.0.1\",force_update=\"99999999999\",}", "{res_ver=-3,}"})
        inputs.push_back({text, text});
    // A broken rule aborts the process with its own message on stderr, so it shows up as a crash
    // of the test program and not as a failed comparison.
    for (const auto& input : inputs) EXPECT_EQ(Game::Testing::VersionRecordFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace
