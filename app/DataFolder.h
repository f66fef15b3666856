#pragma once
// The data folder of `storey run` (its cache, settings, logs and installed content),
// and the file that marks it as Storey's own.
//
// A folder Storey creates, or finds empty, gets the marker file ".storey-data".
// --fresh empties only a folder that carries it (or one that is empty): any other
// folder is refused with a message that names it, so `--data ~ --fresh` deletes
// nothing. A folder without the marker may still be used as it is; it is never
// marked afterwards, so it can never be emptied by Storey.
//
//   auto data = storey_app::PrepareDataFolder(dir, fresh);   // before anything is written
//   if (!data) { std::cerr << data.error(); ... }
#include <filesystem>

#include "base/Result.h"

namespace storey_app {

// The marker file's name inside a data folder.
inline constexpr const char* kDataFolderMarker = ".storey-data";

// Makes `dir` ready for a run: created (with its marker) when missing, emptied
// first with `fresh` when it is Storey's own, and checked for writing. Failures
// carry the system's reason and name the folder.
base::Status PrepareDataFolder(const std::filesystem::path& dir, bool fresh);

// Whether a run has left content in `dir` that the player can start with on its own:
// a content check that got as far as the cached catalog.
bool HasInstalledContent(const std::filesystem::path& dir);

}  // namespace storey_app
