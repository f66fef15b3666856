#include "content/testing/EngineWithContent.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "content/EngineIntegration.h"
#include "content/build/ContentBuilder.h"

namespace content::testing {

namespace fs = std::filesystem;

base::Result<EngineWithContent> StartEngineWithContent(const fs::path& source, const fs::path& root,
                                                       float frameSeconds) {
    auto built = content::build::BuildContent(source, root / "out");
    if (!built) return base::Fail(built.error());
    std::error_code ec;
    fs::create_directories(root / "streaming", ec);
    fs::rename(root / "out" / "aa", root / "streaming" / "aa", ec);
    if (ec) return base::Fail("cannot lay the built content into the streaming assets: " + ec.message());

    EngineWithContent world;
    engine::EngineOptions options;
    options.persistentDataPath = root / "persistent";
    options.streamingAssetsPath = root / "streaming";
    options.loadSettingsFiles = false;
    world.engine = std::make_unique<engine::Engine>(options);
    world.package = std::make_unique<Package>(PackageOptionsFromEngine());
    auto init = world.package->InitializeAsync();
    for (int i = 0; i < 5000 && !init.IsDone(); ++i) {
        world.engine->Step(frameSeconds);
        if (!init.IsDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (init.Status() != AsyncOperationStatus::Succeeded)
        return base::Fail("the package did not initialise: " + init.OperationException());
    init.Release();
    return world;
}

}  // namespace content::testing
