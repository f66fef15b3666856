#pragma once
// engine::EngineOptions: where a new engine keeps its files and what it reads at start.
#include <filesystem>

namespace engine {

struct EngineOptions {
    // Empty: a fresh temporary folder, removed again with the engine.
    std::filesystem::path persistentDataPath;
    // Empty: "StreamingAssets" inside the temporary folder, or beside a given persistent folder.
    std::filesystem::path streamingAssetsPath;
    // Empty: "<persistent>/../Cache" for a given persistent folder, else inside the temporary one.
    std::filesystem::path temporaryCachePath;
    // Where Resources::Load looks for "<path>.json" after the registered built-ins (optional).
    std::filesystem::path resourcesPath;
    // Where SceneManager::LoadScene looks for "<name>.json" after the scene sources (optional).
    std::filesystem::path scenesPath;
    // The data folder whose "storey.toml" is read after the one beside the executable.
    // Empty: the persistent-data folder.
    std::filesystem::path dataPath;
    // Read "storey.toml" beside the executable and in the data folder.
    bool loadSettingsFiles = true;
};

}  // namespace engine
