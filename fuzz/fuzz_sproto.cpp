// The sproto decoder: binary schemas, messages, packed streams.
#include <string>
#include <utility>

#include "FuzzSeeds.h"
#include "scripting/sproto/Compiler.h"
#include "scripting/testing/SprotoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Framework::Lua::Testing::SprotoDecodeFuzzOne(data, size);
}

// The target's schema in its binary form, and messages of it, plain and packed.
storey::fuzz::SeedSet storey::fuzz::Seeds() {
    namespace L = Framework::Lua;
    SeedSet seeds;
    auto bin = L::Sproto::CompileSchema(L::Testing::SprotoFuzzSchemaText(), "fuzz schema");
    if (!bin) return seeds;
    seeds.texts.emplace_back(bin->data(), bin->size());
    for (std::string& m : L::Testing::SprotoFuzzSeedMessages()) seeds.texts.push_back(std::move(m));
    return seeds;
}
