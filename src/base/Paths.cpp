/*
 * Normalizes paths and checks containment by their text, one path element at a time. Joining
 * normalizes first and tests afterwards, so ".." is already resolved when the result is compared
 * with the root.
 */
#include "base/Paths.h"

namespace base {

fs::path NormalAbsolute(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) absolute = path;
    return absolute.lexically_normal();
}

bool IsInside(const fs::path& root, const fs::path& path) {
    fs::path r = NormalAbsolute(root);
    fs::path p = NormalAbsolute(path);
    // lexically_normal keeps a trailing separator as an empty last element; drop it for the walk.
    auto rit = r.begin();
    auto pit = p.begin();
    // Whole elements are compared, so "/data" contains "/data/x" but not "/database".
    for (; rit != r.end(); ++rit) {
        if (rit->empty()) continue;
        if (pit == p.end() || *pit != *rit) return false;
        ++pit;
    }
    return true;
}

Result<fs::path> JoinInside(const fs::path& root, std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return Fail("path contains a NUL byte");
    fs::path rel{std::string(relative)};
    // Joining an absolute path with operator/ would discard the root.
    if (rel.is_absolute()) return Fail("absolute path not allowed here: " + std::string(relative));
    // Under "/srv/a", "b/../c" becomes "/srv/a/c", while "../x" becomes "/srv/x" and is refused
    // below.
    fs::path joined = (NormalAbsolute(root) / rel).lexically_normal();
    if (!IsInside(root, joined)) return Fail("path leaves its folder: " + std::string(relative));
    return joined;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0') return false;
    }
    return true;
}

std::string Generic(const fs::path& path) { return path.generic_string(); }

}  // namespace base
