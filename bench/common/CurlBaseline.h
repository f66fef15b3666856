#pragma once
// The download baseline the downloader benchmarks compare against: the curl command
// line tool fetching the same files from the same local server, several at a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace storeybench {

struct CurlFile {
    std::string name;  // the file name below the output folder
    std::string url;
};

// One curl run per iteration, each into a fresh `out` folder, with at most
// `parallelMax` transfers at once. The folder is cleared outside the timing.
// Bytes processed: `bytesPerRun` per iteration.
inline void RunCurlParallel(benchmark::State& state, int parallelMax, const std::filesystem::path& out,
                            const std::vector<CurlFile>& files, int64_t bytesPerRun) {
    std::string command =
        "curl --silent --no-progress-meter --fail --parallel --parallel-max " + std::to_string(parallelMax);
    for (const CurlFile& file : files) command += " -o " + (out / file.name).string() + " " + file.url;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytesPerRun);
}

}  // namespace storeybench
