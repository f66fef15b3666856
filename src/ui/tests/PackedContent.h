#pragma once
// Content for the UI tests: a small game source tree written for the test, which
// content::testing::StartEngineWithContent then builds and starts an engine over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"

namespace uitest {

// Writes `files` (path below `src`, text). Fails the running test on an error.
inline void WriteSourceTree(const std::filesystem::path& src,
                            const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories((src / path).parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(src / path, text)) << path;
    }
}

}  // namespace uitest
