#pragma once
// Shared fixture helpers: a temporary folder, the sample content packed into it,
// and a package over it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "base/testing/TempDir.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"

namespace content::testing {

namespace fs = std::filesystem;

using base::testing::TempDir;

inline fs::path SampleDir() { return fs::path(STOREY_SOURCE_DIR) / "sample"; }

// Packs the sample into `out` once per call.
inline content::build::BuildReport PackSample(const fs::path& out, std::vector<fs::path> overlays = {}) {
    auto report = content::build::BuildContent(SampleDir(), out, overlays);
    EXPECT_TRUE(report) << (report ? "" : report.error());
    return report ? report.value() : content::build::BuildReport{};
}

// Steps the package until `done` or about 10 seconds pass.
inline bool PumpUntil(Package& package, const std::function<bool()>& done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
        package.Update();
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
}

inline bool PumpUntilDone(Package& package, const AsyncOperationHandle& h) {
    return PumpUntil(package, [&] { return h.IsDone(); });
}

}  // namespace content::testing
