#pragma once
// The inputs kept in a fuzz target's regression folder (a module's tests/fuzz/<name>/:
// each file one input that once made the target fail; scripts/fuzz puts new ones
// there). A module's tests run the target's entry function over every one:
//
//   for (const auto& input : base::testing::FuzzInputs(STOREY_TEST_DATA_DIR "/tests/fuzz/catalog"))
//       EXPECT_EQ(content::Testing::CatalogFuzzOne(input.data(), input.size()), 0) << input.name;
//
// A missing folder gives no inputs.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace base::testing {

struct FuzzInput {
    std::string name;   // the file's name
    std::string bytes;  // its content

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t size() const { return bytes.size(); }
};

inline std::vector<FuzzInput> FuzzInputs(const std::filesystem::path& folder) {
    std::vector<FuzzInput> inputs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.push_back({entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(inputs.begin(), inputs.end(), [](const FuzzInput& a, const FuzzInput& b) { return a.name < b.name; });
    return inputs;
}

}  // namespace base::testing
