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

// Where the system would take `path` (absolute, or made absolute from the working
// folder): "." and ".." and every symbolic link that exists are resolved component by
// component, as the kernel resolves a path (".." after a link climbs from the link's
// target, not from the link). Components that do not exist are kept as written, and a
// ".." after one of them removes it. Fails on a link loop (more than 40 links).
Result<fs::path> ResolveAsSystem(const fs::path& path);

// Forward-slash form of a path (for logs, addresses and comparisons).
std::string Generic(const fs::path& path);

}  // namespace base
