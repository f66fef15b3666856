#pragma once
// Engine options for a benchmark run that starts like a freshly installed game: the
// streaming assets laid into `root / "streaming"` are what the package shipped, and
// the persistent folder `root / "device"` is emptied first (no cache, no downloads).
#include <filesystem>

#include "engine/core/EngineOptions.h"

namespace storeybench {

inline engine::EngineOptions FreshDeviceOptions(const std::filesystem::path& root) {
    const std::filesystem::path persistent = root / "device";
    std::filesystem::remove_all(persistent);
    engine::EngineOptions options;
    options.persistentDataPath = persistent;
    options.streamingAssetsPath = root / "streaming";
    options.temporaryCachePath = root / "tmp";
    options.loadSettingsFiles = false;
    return options;
}

}  // namespace storeybench
