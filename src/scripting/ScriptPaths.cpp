/*
 * Turns a script's path into the one native code opens, or into a reason for refusal. ScriptPath
 * takes the current roots and hands them to ResolveScriptPath, which decides without logging; only
 * a refusal goes on to ReportRefusedPath, where PathForLog escapes the path. No state is kept
 * between calls, so the roots are resolved again for each check.
 */
#include "scripting/ScriptPaths.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/Paths.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace Framework::Lua {

namespace fs = std::filesystem;

namespace {

// Where a root really is (it may itself be reached through a link); none for an unset root.
std::optional<fs::path> RealRoot(const std::string& root) {
    if (root.empty()) return std::nullopt;
    auto real = base::ResolveAsSystem(fs::path(root));
    if (!real) return std::nullopt;
    return std::move(real).value();
}

// An unset or unresolvable root contains nothing, so it can never admit a path.
bool Within(const std::optional<fs::path>& root, const fs::path& path) {
    return root && base::IsInside(*root, path);
}

}  // namespace

ScriptRoots ScriptRoots::Current() {
    return {engine::Application::persistentDataPath(), engine::Application::temporaryCachePath(),
            engine::Application::streamingAssetsPath()};
}

base::Result<std::string> ResolveScriptPath(std::string_view path, PathAccess access, const ScriptRoots& roots) {
    // Succeeds before any root is looked at, so an empty path passes even when all roots are
    // unset.
    if (path.empty()) return std::string();
    if (path.find('\0') != std::string_view::npos) return base::Fail("the path holds a NUL byte");
    fs::path given{std::string(path)};
    if (given.is_relative()) {
        if (roots.persistentData.empty()) return base::Fail("there is no persistent-data folder");
        given = fs::path(roots.persistentData) / given;
    }
    auto real = base::ResolveAsSystem(given);
    if (!real) return base::Fail(real.error());

    const std::optional<fs::path> streaming = RealRoot(roots.streamingAssets);
    // Tested before the writable roots, so a write is still refused if this folder lies inside one
    // of them.
    if (Within(streaming, *real)) {
        if (access == PathAccess::Write) return base::Fail("the streaming-assets folder is read only");
        return given.string();
    }
    if (Within(RealRoot(roots.persistentData), *real) || Within(RealRoot(roots.temporaryCache), *real))
        return given.string();
    return base::Fail("outside the application's folders");
}

base::Result<std::string> ScriptPath(std::string_view operation, std::string_view path, PathAccess access) {
    base::Result<std::string> resolved = ResolveScriptPath(path, access, ScriptRoots::Current());
    if (!resolved) ReportRefusedPath(operation, path, resolved.error());
    return resolved;
}

void ReportRefusedPath(std::string_view operation, std::string_view path, std::string_view why) {
    engine::Log::Format(engine::LogLevel::Error, "{0} refused! path = {1} with err = {2}", operation,
                        PathForLog(path), why);
}

std::string PathForLog(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control bytes;
        // unsigned, UTF-8 text passes unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Four characters and the terminator: a newline becomes \x0a.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace Framework::Lua
