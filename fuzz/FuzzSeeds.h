#pragma once
// What every fuzz target has besides LLVMFuzzerTestOneInput: its seeds.
//
// Run with STOREY_FUZZ_SEEDS=DIR, a target writes its seeds into DIR (one file each,
// named by content, so writing twice adds nothing) and exits; scripts/fuzz does that
// before each run. Seeds are the target's own texts (Seeds().texts), files of the
// source tree's test fixtures and sample content (Seeds().files: a file, or a folder
// whose files are all taken), and the inputs kept under the target's regression
// folder (the module's tests/fuzz/<name>/, where found crashes are kept).
#include <filesystem>
#include <string>
#include <vector>

namespace storey::fuzz {

struct SeedSet {
    std::vector<std::string> texts;
    std::vector<std::filesystem::path> files;  // relative to the source tree, or absolute
};

// Defined by each target.
SeedSet Seeds();

// The source tree.
std::filesystem::path SourceDir();

// The sample game packed into a temporary folder (once per process, removed at exit),
// with and without its next version laid over it: the files whose names end in one of
// `suffixes` ("catalog.json", "settings.json", ...).
std::vector<std::filesystem::path> PackedSampleFiles(const std::vector<std::string>& suffixes);

}  // namespace storey::fuzz
