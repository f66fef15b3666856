/*
 * Builds content from a source folder, lays it out as an engine expects it and brings up a package
 * over it. The steps depend on one another: the build output is moved into the streaming folder,
 * the engine starts on those paths, and the package takes its options from the engine. Any failure
 * comes back as an error text.
 */
#include "content/testing/EngineWithContent.h"

#include <system_error>
#include <utility>

#include "content/EngineIntegration.h"
#include "engine/core/testing/StepUntil.h"

namespace content::testing {

namespace fs = std::filesystem;

base::Result<EngineWithContent> StartEngineWithContent(const fs::path& source, const fs::path& root,
                                                       float frameSeconds) {
    auto built = content::build::BuildContent(source, root / "out");
    if (!built) return base::Fail(built.error());
    std::error_code ec;
    fs::create_directories(root / "streaming", ec);
    // The rename overwrites the error code of the call before it, but it also fails when the
    // streaming folder is missing.
    fs::rename(root / "out" / "aa", root / "streaming" / "aa", ec);
    if (ec) return base::Fail("cannot lay the built content into the streaming assets: " + ec.message());

    EngineWithContent world;
    world.built = std::move(built.value());
    engine::EngineOptions options;
    options.persistentDataPath = root / "persistent";
    options.streamingAssetsPath = root / "streaming";
    options.loadSettingsFiles = false;
    world.engine = std::make_unique<engine::Engine>(options);
    world.package = std::make_unique<Package>(PackageOptionsFromEngine());
    auto init = world.package->InitializeAsync();
    engine::testing::StepUntil(*world.engine, [&] { return init.IsDone(); }, 5000, frameSeconds);
    // Running out of steps lands here as well, since an unfinished operation has not succeeded.
    if (init.Status() != AsyncOperationStatus::Succeeded)
        return base::Fail("the package did not initialise: " + init.OperationException());
    init.Release();
    return world;
}

}  // namespace content::testing
