// The text tables of localised text.
#include "FuzzSeeds.h"
#include "localisation/testing/TextTableFuzz.h"

// Runs the text table fuzz entry, seeded straight from source tree folders, so no sample is packed
// for it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return localisation::Testing::TextTableFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = {"sample/Assets/Res/Text", "sample/v2/Assets/Res/Text", "docs/minimal-game/Assets/Res/Text",
                   "src/localisation/tests/content/Assets/Res/Text"};
    // The first text has three keys for two values and repeats "A", covering unequal lengths and
    // duplicates at once.
    seeds.texts = {R"({"keys": ["A", "B", "A"], "values": ["1", "2"]})", std::string(20000, '[')};
    return seeds;
}
