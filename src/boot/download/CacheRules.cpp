/*
 * Turns a cache root, bundle key and version hash into one file path, or into an error that names
 * the broken rule. CacheFile runs the three checks on the text first and only then joins the parts
 * below the persistent folder. ResolvesInside is a separate step that follows links, so code about
 * to write or delete calls it on CacheFile's result.
 */
#include "boot/download/CacheRules.h"

#include <algorithm>

#include "base/Paths.h"
#include "base/Strings.h"

namespace Common::Utils::CacheRules {

namespace fs = std::filesystem;

namespace {

// A relative path: not empty, no NUL, not starting with "/", no ".." segment.
bool IsRelativeWithoutParent(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Segments are compared whole: "a/../b" is refused while "a..b/c" passes. When no "/" is left,
    // end is the size, start becomes size + 1 and the loop stops.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool IsValidHash(std::string_view hash) {
    return !hash.empty() && hash.size() <= 128 && base::OnlyAsciiAlnumOr(hash);
}

bool IsValidKey(std::string_view key) { return IsRelativeWithoutParent(key); }

bool IsValidRoot(std::string_view root) {
    // The size test refuses a bare "/"; "//x" fails too, because what follows the first "/" may
    // not start with another.
    return root.size() > 1 && root.front() == '/' && IsRelativeWithoutParent(root.substr(1));
}

std::string FolderOfKey(std::string_view key) {
    const size_t dot = key.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(key.substr(0, dot));
}

base::Result<fs::path> CacheFile(const fs::path& persistent, std::string_view root, std::string_view key,
                                 std::string_view hash) {
    if (!IsValidRoot(root)) return base::Fail("the cache root \"" + std::string(root) + "\" is not a valid folder");
    if (!IsValidKey(key)) return base::Fail("the cache key \"" + std::string(key) + "\" is not a relative path");
    if (!IsValidHash(hash)) return base::Fail("the hash \"" + std::string(hash) + "\" is not 1 to 128 letters and digits");
    auto rootFolder = base::JoinInside(persistent, root.substr(1));
    if (!rootFolder) return base::Fail(rootFolder.error());
    const std::string folder = FolderOfKey(key);
    // A key without a "." has no folder, so key "main" with hash 9f2c0d gives "9f2c0d.bundle"
    // directly in the cache root.
    const std::string relative = (folder.empty() ? std::string() : folder + "/") + std::string(hash) + ".bundle";
    auto file = base::JoinInside(*rootFolder, relative);
    if (!file) return base::Fail("the cache file of \"" + std::string(key) + "\" would leave the cache folder");
    return file;
}

bool ResolvesInside(const fs::path& root, const fs::path& file) {
    auto realRoot = base::ResolveAsSystem(root);
    auto realFile = base::ResolveAsSystem(file);
    // A path that cannot be resolved counts as outside, and the root itself is refused as a file.
    return realRoot && realFile && base::IsInside(*realRoot, *realFile) && *realRoot != *realFile;
}

}  // namespace Common::Utils::CacheRules
