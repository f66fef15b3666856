// The fuzz entry point of the Lua-table text reader, run over mutations of the
// test fixtures: every input that parses must write back and read again as the
// same tree (the entry point aborts otherwise).
#include "data/testing/LuaTableTextFuzz.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"
#include "base/testing/FuzzInputs.h"
#include "data/LuaTableText.h"

namespace {

using Common::Utils::LuaTableText;
using Common::Utils::testing::LuaTableTextFuzzOne;

std::vector<std::string> Seeds() {
    std::vector<std::string> seeds;
    const std::filesystem::path folder = std::filesystem::path(STOREY_TEST_DATA_DIR) / "tests/fixtures/lua_table_text";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (auto text = base::ReadFile(entry.path())) seeds.push_back(std::move(text).value());
    }
    // Small texts that reach the corners of the quoting and comment rules.
    seeds.push_back("a=\"x=y\",b='{,}',c=\"say \"hi\"\",d=it,");
    seeds.push_back("t={[\"k\"]={1,2,{x=1}},--[[ c ]]u=2}--tail");
    seeds.push_back("cfg = { ['q'] = 1, [\"a\"\"b\"] = 2, --[[ a ]] x = \"--\", --[[ b ]] }");
    return seeds;
}

// One random edit: a byte changed, a byte that matters to the syntax put in,
// a piece removed or a piece repeated.
void Mutate(std::string& text, std::mt19937& rng) {
    static constexpr std::string_view kSyntax = "\"'{}[]=,-- \n\xE2\x80\x83\xC2";
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const size_t at = text.empty() ? 0 : pick(text.size() + 1);
    switch (pick(5)) {
        case 0:
            if (!text.empty()) text[pick(text.size())] = static_cast<char>(pick(256));
            break;
        case 1:
        case 2: text.insert(at, 1, kSyntax[pick(kSyntax.size())]); break;
        case 3:
            if (!text.empty()) text.erase(pick(text.size()), 1 + pick(8));
            break;
        default: {
            if (text.empty()) break;
            const size_t from = pick(text.size());
            const std::string piece = text.substr(from, 1 + pick(24));
            text.insert(at, piece);
        }
    }
}

TEST(LuaTableTextFuzz, MutatedFixturesReadBackAsTheyParsed) {
    const std::vector<std::string> seeds = Seeds();
    ASSERT_GE(seeds.size(), 5u);
    std::mt19937 rng(20240501);
    int parsed = 0;
    constexpr int kInputs = 4000;
    for (int i = 0; i < kInputs; ++i) {
        std::string text = seeds[static_cast<size_t>(i) % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) Mutate(text, rng);
        LuaTableTextFuzzOne(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (LuaTableText::ParseFromString(text).ok() || LuaTableText::ParseFromStringEx(text).ok()) ++parsed;
    }
    // The round trip is only checked for inputs that parse: enough of them must.
    EXPECT_GT(parsed, kInputs / 4);
}

// Inputs kept from fuzzing the reader (tests/fuzz/lua_table_text).
TEST(LuaTableTextFuzz, KeptInputsHold) {
    for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/lua_table_text"))
        EXPECT_EQ(LuaTableTextFuzzOne(input.data(), input.size()), 0) << input.name;
}

}  // namespace
