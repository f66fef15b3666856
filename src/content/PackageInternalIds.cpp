// Package: where an internal id points, a URL or a local path that must stay inside the
// runtime path or the cache folder.
#include "content/Package.h"

#include <algorithm>

#include "base/Paths.h"
#include "base/Strings.h"

namespace content {

namespace fs = std::filesystem;

bool Package::IsRemote(std::string_view id) {
    std::string lower = base::ToLower(id.substr(0, std::min<size_t>(id.size(), 8)));
    return base::StartsWith(lower, "http://") || base::StartsWith(lower, "https://");
}

base::Result<fs::path> Package::CheckLocalPath(std::string_view id) const {
    std::string_view text = id;
    if (base::StartsWith(base::ToLower(text.substr(0, std::min<size_t>(text.size(), 7))), "file://"))
        text.remove_prefix(7);
    if (text.empty()) return base::Fail("empty internal id");
    if (text.find("://") != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return base::Fail("internal id is neither an http(s) URL nor a local path: " + std::string(id));
    fs::path path{std::string(text)};
    // Must come before lexically_normal(), which would fold "a/../b" into "b" and hide the climb.
    // Whole path parts are compared, so a name such as "a..b" is still accepted.
    for (const auto& part : path) {
        if (part == "..")
            return base::Fail("internal id climbs out of its folder (\"..\"): " + std::string(id));
    }
    // Relative ids are taken from the runtime path. The normalized path is both what the folder
    // check sees and what the caller gets.
    fs::path full = path.is_absolute() ? path : fs::path(runtimePath_) / path;
    full = full.lexically_normal();
    if (base::IsInside(runtimePath_, full) || base::IsInside(cacheFolder_, full)) return full;
    return base::Fail("internal id lies outside the runtime path and the cache folder: " + std::string(id));
}

}  // namespace content
