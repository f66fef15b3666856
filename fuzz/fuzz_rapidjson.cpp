// The scripts' rapidjson module: decode, then encode what decoded.
#include "FuzzSeeds.h"
#include "scripting/testing/RapidJsonFuzz.h"

// Decodes each input through the rapidjson module's fuzz entry, seeded with the packed JSON files,
// source tree samples and short texts on edge values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Framework::Lua::Testing::RapidJsonDecodeFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = PackedSampleFiles({".json"});
    seeds.files.insert(seeds.files.end(), {"sample/server/news.json", "sample/layout.json", "sample/Scenes/Entry.json",
                                           "sample/Assets/Res/Text", "src/localisation/tests/content"});
    // The integers include INT64_MAX and the value one past it, the strings pair surrogates
    // correctly and leave others alone, and the arrays nest just below and just above 1000 levels.
    seeds.texts = {
        "null", "[]", "{}", "[null,1,2.0,-0.0,1e308,9223372036854775807,9223372036854775808,-9223372036854775808]",
        R"({"a":{"b":[true,false,null,"x"]},"":"","\u0000":"\ud83d\ude00"})",
        R"(["\uD83D\uDE00","\uDFAA","\uD83D","\u00e9\u4f60"])",
        std::string(999, '[') + std::string(999, ']'), std::string(1001, '[') + std::string(1001, ']'),
    };
    return seeds;
}
