#pragma once
// Path helpers. Paths from outside (catalogs, URLs, scripts) are data: these
// helpers let callers check that a joined path stays under its root.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace base {

namespace fs = std::filesystem;

// Lexically normal absolute form (no symlink resolution, no disk access).
fs::path NormalAbsolute(const fs::path& path);

// True when `path`, made absolute and lexically normal, is `root` itself or lies below it.
bool IsInside(const fs::path& root, const fs::path& path);

// Joins `relative` under `root` and checks the result stays inside `root`.
// Refuses absolute `relative` paths and any that climb out with "..".
Result<fs::path> JoinInside(const fs::path& root, std::string_view relative);

// A single file-name component: non-empty, not "." or "..", no '/', '\\' or NUL.
bool IsPlainFileName(std::string_view name);

// Forward-slash form of a path (for logs, addresses and comparisons).
std::string Generic(const fs::path& path);

}  // namespace base
