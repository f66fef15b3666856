#pragma once
// Content for the UI tests: a small source tree packed as the application's built-in
// content (the streaming-assets folder of an installed game), and the engine options
// that point at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/EngineOptions.h"

namespace uitest {

// Writes `files` (path below the source tree, text) into dir/"src", packs them, and
// moves the built-in part to dir/"streaming". Fails the running test on an error.
inline void PackBuiltIn(const std::filesystem::path& dir,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    const fs::path src = dir / "src";
    for (const auto& [path, text] : files) {
        fs::create_directories((src / path).parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(src / path, text)) << path;
    }
    auto built = content::build::BuildContent(src, dir / "out");
    ASSERT_TRUE(built) << (built ? "" : built.error());
    fs::create_directories(dir / "streaming");
    fs::rename(dir / "out" / "aa", dir / "streaming" / "aa");
}

// An engine over dir/"persistent" and dir/"streaming", without settings files.
inline engine::EngineOptions PackedEngineOptions(const std::filesystem::path& dir) {
    engine::EngineOptions options;
    options.persistentDataPath = dir / "persistent";
    options.streamingAssetsPath = dir / "streaming";
    options.loadSettingsFiles = false;
    return options;
}

}  // namespace uitest
