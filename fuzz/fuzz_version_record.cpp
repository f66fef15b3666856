// The version record: GameDefine::VersionInfo over Lua-table text.
#include "FuzzSeeds.h"
#include "define/testing/VersionRecordFuzz.h"

// Runs the version record fuzz entry, seeded with packed and source tree version.txt files and two
// inline records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Game::Testing::VersionRecordFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = PackedSampleFiles({"version.txt"});
    seeds.files.insert(seeds.files.end(), {"sample/version.txt", "sample/v2/version.txt", "docs/minimal-game/version.txt"});
    // The first record nests a table per platform; the second has no "version =" before its brace,
    // and its force_update digits are too large for a 32-bit integer.
    seeds.texts = {
        R"(version = { app_ver = "1.2.0", res_ver = "5", platform = "android_google_play", enable_update = "true",
            platform_list = { android_google_play = { locale = "en_us", device = "android", isDebug = "false", }, }, })",
        "{app_ver=\"2.0.1\",force_update=\"99999999999\",}",
    };
    return seeds;
}
