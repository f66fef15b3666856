// The Lua-table text reader (whole texts and Ex texts), with the writer's round trip.
#include "FuzzSeeds.h"
#include "data/testing/LuaTableTextFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Common::Utils::testing::LuaTableTextFuzzOne(data, size);
}

storey::fuzz::SeedSet storey::fuzz::Seeds() {
    SeedSet seeds;
    seeds.files = PackedSampleFiles({"version.txt"});
    seeds.files.insert(seeds.files.end(), {"src/data/tests/fixtures/lua_table_text", "sample/version.txt",
                                           "sample/v2/version.txt", "docs/minimal-game/version.txt"});
    // The corners of the quoting and comment rules the reader's tests start from.
    seeds.texts = {
        "a=\"x=y\",b='{,}',c=\"say \"hi\"\",d=it,",
        "t={[\"k\"]={1,2,{x=1}},--[[ c ]]u=2}--tail",
        "cfg = { ['q'] = 1, [\"a\"\"b\"] = 2, --[[ a ]] x = \"--\", --[[ b ]] }",
        std::string(300, '{') + std::string(300, '}'),
    };
    return seeds;
}
