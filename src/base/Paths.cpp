/*
 * Normalises, joins and resolves paths under two different models. NormalAbsolute, IsInside and
 * JoinInside work on the text of a path alone, so a symbolic link below the root does not change
 * their answer. ResolveAsSystem reads the disk and follows links; a caller that needs containment
 * after links has to resolve both paths before comparing them.
 */
#include "base/Paths.h"

#include <algorithm>
#include <vector>

namespace base {

fs::path NormalAbsolute(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) absolute = path;
    return absolute.lexically_normal();
}

// Compares whole components, not characters: /a/b contains /a/b/c and /a/b itself, but not /a/bc.
bool IsInside(const fs::path& root, const fs::path& path) {
    fs::path r = NormalAbsolute(root);
    fs::path p = NormalAbsolute(path);
    // lexically_normal keeps a trailing separator as an empty last element; drop it for the walk.
    auto rit = r.begin();
    auto pit = p.begin();
    for (; rit != r.end(); ++rit) {
        if (rit->empty()) continue;
        if (pit == p.end() || *pit != *rit) return false;
        ++pit;
    }
    return true;
}

Result<fs::path> JoinInside(const fs::path& root, std::string_view relative) {
    // System calls end a path at the first NUL, so without this test the path checked and the path
    // opened could differ.
    if (relative.find('\0') != std::string_view::npos) return Fail("path contains a NUL byte");
    fs::path rel{std::string(relative)};
    if (rel.is_absolute()) return Fail("absolute path not allowed here: " + std::string(relative));
    fs::path joined = (NormalAbsolute(root) / rel).lexically_normal();
    // The test runs after ".." has been folded: under /r, "a/../b" becomes /r/b and passes, while
    // "../b" becomes /b and is refused.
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

Result<fs::path> ResolveAsSystem(const fs::path& path) {
    constexpr int kMaxLinks = 40;
    std::error_code ec;
    const fs::path absolute = path.is_absolute() ? path : fs::absolute(path, ec);
    if (ec) return Fail("cannot make " + path.string() + " absolute: " + ec.message());
    // Components still to walk, the next one last.
    std::vector<fs::path> pending;
    for (const fs::path& part : absolute.relative_path()) pending.push_back(part);
    std::reverse(pending.begin(), pending.end());
    fs::path resolved = absolute.root_path();
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = std::move(pending.back());
        pending.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // `resolved` holds no links by now, so its parent is the real one: with /a/link
            // pointing to /b/c, /a/link/../x gives /b/x. At the root, parent_path returns the root
            // again.
            resolved = resolved.parent_path();
            continue;
        }
        fs::path next = resolved / part;
        const fs::file_status status = fs::symlink_status(next, ec);
        if (!ec && fs::is_symlink(status)) {
            // The count covers the whole walk, not one component, which is what ends a loop of
            // links pointing at each other.
            if (++links > kMaxLinks) return Fail("too many symbolic links in " + path.string());
            const fs::path target = fs::read_symlink(next, ec);
            if (ec) return Fail("cannot read the link " + next.string() + ": " + ec.message());
            // The target's components are walked next, from the root for an absolute target.
            const fs::path relative = target.relative_path();
            std::vector<fs::path> parts(relative.begin(), relative.end());
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(*it);
            if (target.is_absolute()) resolved = target.root_path();
            continue;
        }
        // A component that is missing or cannot be examined also lands here; its error is dropped
        // and its name kept as written.
        ec.clear();
        resolved = std::move(next);
    }
    return resolved;
}

std::string Generic(const fs::path& path) { return path.generic_string(); }

}  // namespace base
