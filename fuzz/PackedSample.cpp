/*
 * Packs the sample content twice under one temporary folder, plain as v1 and with an overlay as
 * v2, then lists the packed files whose names end in given suffixes. The folder belongs to a
 * function-local static, so the first PackedSampleFiles call does the packing and later calls only
 * walk the result. Static destruction deletes the folder, so the returned paths are good only
 * while the process runs.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

#include "FuzzSeeds.h"
#include "content/build/ContentBuilder.h"

namespace storey::fuzz {

namespace {

namespace fs = std::filesystem;

class PackedSample {
  public:
    // The process id keeps targets running at the same time out of each other's folder. A leftover
    // under a reused id is removed first, so old files cannot mix with the new pack.
    PackedSample() : root_(fs::temp_directory_path() / ("storey-fuzz-seeds-" + std::to_string(::getpid()))) {
        std::error_code ec;
        fs::remove_all(root_, ec);
        const fs::path sample = SourceDir() / "sample";
        Pack(sample, root_ / "v1", {});
        Pack(sample, root_ / "v2", {sample / "v2"});
    }
    ~PackedSample() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    PackedSample(const PackedSample&) = delete;
    PackedSample& operator=(const PackedSample&) = delete;

    const fs::path& root() const { return root_; }

  private:
    static void Pack(const fs::path& source, const fs::path& out, std::vector<fs::path> overlays) {
        auto report = content::build::BuildContent(source, out, overlays);
        if (!report) {
            std::fprintf(stderr, "cannot pack %s for seeds: %s\n", source.c_str(), report.error().c_str());
            std::exit(1);
        }
    }

    fs::path root_;
};

}  // namespace

std::vector<fs::path> PackedSampleFiles(const std::vector<std::string>& suffixes) {
    static PackedSample packed;
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(packed.root(), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        // There is no break after a match, so a file whose name fits two suffixes is listed twice.
        for (const std::string& suffix : suffixes)
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                files.push_back(entry.path());
    }
    return files;
}

}  // namespace storey::fuzz
