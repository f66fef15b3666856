/*
 * Lets a libFuzzer binary write out its seed inputs instead of fuzzing. libFuzzer calls the
 * initialize hook before it runs any input; if the environment variable names a directory, the
 * hook gathers the seed texts, the listed files and the regression folder, writes each as its own
 * file and ends the process. Otherwise fuzzing starts as usual.
 */
#include "FuzzSeeds.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

namespace storey::fuzz {

namespace {

namespace fs = std::filesystem;

// Sixteen zero-padded digits plus the terminator fill the buffer; 255 gives 00000000000000ff.
std::string Hex(uint64_t v) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(v));
    return buffer;
}

// The name comes from the content, so equal seeds share one file, though each write is counted.
void WriteSeed(const fs::path& dir, const std::string& bytes, int& written) {
    const fs::path file = dir / ("seed-" + Hex(std::hash<std::string>{}(bytes)));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write the seed %s\n", file.c_str());
        std::exit(1);
    }
    ++written;
}

// Takes a single file or a whole directory tree; a source that does not exist adds nothing.
void WriteFileSeeds(const fs::path& dir, const fs::path& source, int& written) {
    std::error_code ec;
    auto add = [&](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        WriteSeed(dir, std::string(std::istreambuf_iterator<char>(in), {}), written);
    };
    if (fs::is_regular_file(source, ec)) {
        add(source);
        return;
    }
    if (!fs::is_directory(source, ec)) return;  // a regression folder before its first input
    for (const auto& entry : fs::recursive_directory_iterator(source, ec))
        if (entry.is_regular_file(ec) && entry.path().filename() != ".gitkeep") add(entry.path());
}

void WriteSeedsAndExit(const fs::path& dir) {
    std::error_code ec;
    // The error is not checked here: if the directory cannot be made, the first WriteSeed fails
    // and exits with 1.
    fs::create_directories(dir, ec);
    const SeedSet seeds = Seeds();
    int written = 0;
    for (const std::string& text : seeds.texts) WriteSeed(dir, text, written);
    for (const fs::path& file : seeds.files) WriteFileSeeds(dir, file.is_absolute() ? file : SourceDir() / file, written);
    WriteFileSeeds(dir, SourceDir() / STOREY_FUZZ_REGRESSIONS, written);
    std::printf("%d seeds written to %s\n", written, dir.c_str());
    std::exit(0);
}

}  // namespace

fs::path SourceDir() { return STOREY_SOURCE_DIR; }

}  // namespace storey::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // An empty value counts as unset.
    if (const char* dir = std::getenv("STOREY_FUZZ_SEEDS"); dir && *dir) storey::fuzz::WriteSeedsAndExit(dir);
    return 0;
}
