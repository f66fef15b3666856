#pragma once
// A test's engine with a content package over content built for it: `source` (a game
// source folder with its layout.json) is built into `root`, its built-in part laid into
// the streaming assets folder, and an engine started on `root`'s folders with the
// package over it, initialised.
//
//   auto world = content::testing::StartEngineWithContent(dir.path() / "src", dir.path());
//   ASSERT_TRUE(world) << world.error();
#include <filesystem>
#include <memory>

#include "base/Result.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "engine/core/Engine.h"

namespace content::testing {

struct EngineWithContent {
    build::BuildReport built;  // what the build wrote (bundles, catalog hash)
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Package> package;
};

// Frames of `frameSeconds` run while the package initialises (bundle reads run on
// worker threads, so each frame leaves them a moment).
base::Result<EngineWithContent> StartEngineWithContent(const std::filesystem::path& source,
                                                       const std::filesystem::path& root,
                                                       float frameSeconds = 1.0f / 60.0f);

}  // namespace content::testing
