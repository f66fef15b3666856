// The content package's runtime settings (settings.json).
#include "FuzzSeeds.h"
#include "content/testing/CatalogFuzz.h"

// Runs the runtime settings fuzz entry, seeded with settings.json from both packed versions, two
// trivial texts and 20000 unclosed brackets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return content::Testing::RuntimeSettingsFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = PackedSampleFiles({"settings.json"});
    seeds.texts = {"{}", "null", std::string(20000, '[')};
    return seeds;
}
