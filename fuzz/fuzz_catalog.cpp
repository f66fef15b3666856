// The content catalog readers (the locator, the bundle-key locator, ContentCatalogData).
#include "FuzzSeeds.h"
#include "content/testing/CatalogFuzz.h"

// Runs the catalog fuzz entry on each input, seeded with the catalogs of both packed sample
// versions, a minimal catalog text, and brackets nested 20000 deep, once closed and once left
// open.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return content::Testing::CatalogFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = PackedSampleFiles({"catalog.json"});
    seeds.texts = {
        "{}",
        R"({"m_LocatorId":"AddressablesMainContentCatalog","m_InternalIds":[],"m_KeyDataString":""})",
        std::string(20000, '[') + std::string(20000, ']'),
        std::string(20000, '{') ,
    };
    return seeds;
}
