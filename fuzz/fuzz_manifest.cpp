// The legacy layout's manifest reader and bundle naming rule.
#include "FuzzSeeds.h"
#include "content/testing/ManifestFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return content::testing::ManifestParseFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.texts = content::testing::ManifestFuzzSeeds();
    seeds.texts.push_back(std::string(20000, '['));
    return seeds;
}
