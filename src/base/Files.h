#pragma once
// Plain file primitives with results instead of exceptions. The framework's
// logging file helpers (data/FileHelper) and the content cache build on these.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace base {

Result<std::string> ReadFile(const std::filesystem::path& path);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it into place, so readers see the old file or the new one, never half.
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// fsync of a file or folder (after a rename, so the new name is durable).
Status SyncPath(const std::filesystem::path& path);

// A unique temporary name beside `path` ("<name>.tmp.<pid>.<counter>").
std::filesystem::path TempSibling(const std::filesystem::path& path);

}  // namespace base
