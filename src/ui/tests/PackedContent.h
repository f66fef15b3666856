#pragma once
// Content for the UI tests: a small game source tree written for the test, which
// content::testing::StartEngineWithContent then builds and starts an engine over.
// StartUIWithContent does both steps the UI tests with content share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <memory>

#include "base/Files.h"
#include "content/Package.h"
#include "content/testing/EngineWithContent.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/ui/UISystem.h"
#include "ui/UILua.h"

namespace uitest {

// Writes `files` (path below `src`, text). Fails the running test on an error.
inline void WriteSourceTree(const std::filesystem::path& src,
                            const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories((src / path).parent_path());
        ASSERT_TRUE(base::WriteFileAtomic(src / path, text)) << path;
    }
}

// Registers the toolkit's and the game's UI component types, then starts `engine`
// with `package` over the source tree below `root / "src"` (built into `root`), on an
// 800 x 600 screen. Fails the running test on an error (check HasFatalFailure).
inline void StartUIWithContent(const std::filesystem::path& root, std::unique_ptr<engine::Engine>& engine,
                               std::unique_ptr<content::Package>& package) {
    engine::RegisterUIComponentTypes();
    Game::RegisterUIComponentTypes();
    auto world = content::testing::StartEngineWithContent(root / "src", root);
    ASSERT_TRUE(world) << world.error();
    engine = std::move(world->engine);
    package = std::move(world->package);
    engine::Screen::SetResolution(800, 600);
}

}  // namespace uitest
