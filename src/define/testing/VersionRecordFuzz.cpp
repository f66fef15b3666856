/*
 * Compares what VersionInfo answers with a second, direct reading of the same text. The entry
 * function stores the input as the local file and as the server text of a new engine, then
 * CheckAccessors parses it again and works out the expected values itself. The defaults are
 * written out a second time here, so a default changed in VersionInfo must be changed here too.
 * The folders are shared by all runs in a process, while each run has its own engine and so its
 * own records.
 */
#include "define/testing/VersionRecordFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/testing/TempDir.h"
#include "data/LuaTableText.h"
#include "define/GameDefine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace Game::Testing {

namespace {

namespace fs = std::filesystem;
using VersionInfo = GameDefine::VersionInfo;
using Common::Utils::LuaTableText;

// Aborting makes a fuzzer treat the input as a crash and keep it, which a returned error code
// would not do.
[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "version record fuzz: %s\n", what.c_str());
    std::abort();
}

void Expect(bool holds, const char* what) {
    if (!holds) Broken(what);
}

// The engine's folders, made once and removed when the process ends.
class Folders {
  public:
    Folders() {
        fs::create_directories(root_.path() / "StreamingAssets" / "aa");
        fs::create_directories(root_.path() / "PersistentData");
    }

    fs::path streaming() const { return root_.path() / "StreamingAssets"; }
    fs::path persistent() const { return root_.path() / "PersistentData"; }

  private:
    base::testing::TempDir root_;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

// A failed parse and a parse that holds a null table both give the fallback, matching how
// VersionInfo treats a null record.
std::string Or(const LuaTableText::ParseOutcome& parsed, std::string_view key, std::string_view fallback) {
    if (!parsed || !parsed.value()) return std::string(fallback);
    return parsed.value()->GetField(key).value_or(std::string(fallback));
}

void CheckAccessors(std::string_view text) {
    const LuaTableText::ParseOutcome parsed = LuaTableText::ParseFromStringEx(text);
    const bool readable = parsed && parsed.value();

    // Both records come from the same text, so local and server accessors agree with it.
    Expect(static_cast<bool>(VersionInfo::Data()) == readable, "the local record's presence differs from the parse");
    // TarStr holds the same bytes as the file, so one parse decides the presence of both records.
    Expect(static_cast<bool>(VersionInfo::ServerData()) == readable,
           "the server record's presence differs from the parse");
    Expect(VersionInfo::AppVer() == Or(parsed, "app_ver", "1.0.0"), "AppVer differs from the record");
    Expect(VersionInfo::NewVer() == Or(parsed, "app_ver", "1.0.0"), "NewVer differs from the record");
    Expect(VersionInfo::ResVer() == Or(parsed, "res_ver", "1"), "ResVer differs from the record");
    Expect(VersionInfo::Channel() == Or(parsed, "channel", "Default"), "Channel differs from the record");
    Expect(VersionInfo::FrameRate() == Or(parsed, "frameRate", "60"), "FrameRate differs from the record");
    Expect(VersionInfo::ClearCache() == (Or(parsed, "del_cache", "true") == "true"), "ClearCache differs");
    Expect(VersionInfo::EnableUpdate() == (Or(parsed, "enable_update", "false") == "true"), "EnableUpdate differs");
    Expect(VersionInfo::AppVerInt() >= 0 && VersionInfo::NewVerInt() >= 0, "a version number went negative");
    // The raw input reaches VerInt directly, so digit runs are tried even when the text does not
    // parse and the fields would only give defaults.
    Expect(VersionInfo::VerInt(text) >= 0, "VerInt of the raw text went negative");
    (void)VersionInfo::ForceUpdate();
    (void)VersionInfo::CustomDownloader();
    (void)VersionInfo::Date();
    (void)VersionInfo::IOSAppID();
    (void)VersionInfo::ShowFps();
    (void)VersionInfo::WhitePackage();
    (void)VersionInfo::IsGoogPlayVersion();

    // The entry of the record's own platform, or the entry defaults.
    const std::optional<std::string> platform = VersionInfo::CurPlatform();
    Expect(platform == (readable ? parsed.value()->GetField("platform") : std::nullopt), "CurPlatform differs");
    std::shared_ptr<LuaTableText> entry;
    if (readable && platform) {
        // This repeats the lookup of CurGateServer by hand: a missing platform, list or entry
        // leaves the pointer null, and the checks below then expect the entry defaults.
        if (auto list = parsed.value()->GetTable("platform_list")) entry = list->GetTable(*platform);
    }
    Expect(static_cast<bool>(VersionInfo::CurGateServer()) == static_cast<bool>(entry), "CurGateServer differs");
    auto entryOr = [&](std::string_view key, std::string_view fallback) {
        return entry ? entry->GetField(key).value_or(std::string(fallback)) : std::string(fallback);
    };
    Expect(VersionInfo::Locale() == entryOr("locale", "cn_dev"), "Locale differs from the platform entry");
    Expect(VersionInfo::Device() == entryOr("device", "iphone"), "Device differs from the platform entry");
    Expect(VersionInfo::Platform() == entryOr("platform", "dev"), "Platform differs from the platform entry");
    Expect(VersionInfo::IsDebug() == (entryOr("isDebug", "true") == "true"), "IsDebug differs");
}

}  // namespace

int VersionRecordFuzzOne(const uint8_t* data, size_t size) {
    // The input is not NUL-terminated and may contain NUL bytes, so its length has to travel with
    // it.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Folders& folders = TheFolders();
    {
        // Binary mode keeps line endings unchanged, so the file and TarStr hold identical bytes,
        // and truncation removes the rest of a longer earlier input. The enclosing block closes
        // the stream, which flushes it before an accessor reads the file.
        std::ofstream out(folders.streaming() / "aa" / "version.txt", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) Broken("cannot write the local record");
    }
    // Unreadable inputs log a warning on each parse attempt, which would flood the console over
    // many runs.
    engine::Log::SetConsoleEnabled(false);
    engine::EngineOptions options;
    options.persistentDataPath = folders.persistent();
    options.streamingAssetsPath = folders.streaming();
    // Settings files are left out so that they cannot influence a run.
    options.loadSettingsFiles = false;
    // A fresh engine: VersionInfo keeps the records it read for the engine's lifetime.
    engine::Engine engine(options);
    // The text belongs to the running engine's state, so it is set after the engine exists and
    // before ServerData is first read.
    VersionInfo::TarStr() = std::string(text);
    CheckAccessors(text);
    return 0;
}

}  // namespace Game::Testing
