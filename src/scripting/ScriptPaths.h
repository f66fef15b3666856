#pragma once
// The one rule for every path a script hands to native code.
//
// Scripts are downloaded content, so they may touch only the application's own
// folders:
//   - the roots are the persistent-data folder and the temporary-cache folder (read
//     and write) and the streaming-assets folder (read only);
//   - a relative path is taken from the persistent-data folder;
//   - the path is resolved as the system would resolve it ("." and "..", and every
//     symbolic link that exists, followed wherever it leads); it is refused when the
//     result leaves the roots (a root itself is inside), when it lands in the
//     streaming-assets folder for a write, or when the path holds a NUL byte;
//   - an empty path is passed on as it is (the operations treat it as "no path").
// A refused path gives the operation's own failure value (false / nil / none) and
// one error line naming the operation:
//     "FileHelper.SafeClearDir refused! path = / with err = ..."
//
// Every script-facing operation that takes a path calls ScriptPath at the Lua
// boundary and works on the path it returns (the path as given, made absolute: the
// system resolves it the same way the check did, so an operation inside the roots
// behaves exactly as before). Native callers call the operations directly, with
// full paths, unchecked.
//
//   .Static("SafeDeleteDir", [](const std::string& dir) {
//       auto path = Framework::Lua::ScriptPath("FileHelper.SafeDeleteDir", dir, PathAccess::Write);
//       return path && Common::Utils::FileHelper::SafeDeleteDir(*path);
//   })
//
// The roots are the running engine's folders (none without an engine: every path
// is refused then).
#include <string>
#include <string_view>

#include "base/Result.h"

namespace Framework::Lua {

enum class PathAccess { Read, Write };

struct ScriptRoots {
    std::string persistentData;   // read and write; relative paths start here
    std::string temporaryCache;   // read and write
    std::string streamingAssets;  // read only

    // The running engine's folders (all empty without an engine).
    static ScriptRoots Current();
};

// The absolute path the operation should use, or why the path is refused. Logs nothing.
base::Result<std::string> ResolveScriptPath(std::string_view path, PathAccess access, const ScriptRoots& roots);

// ResolveScriptPath against ScriptRoots::Current(); a refusal also writes the error
// line "<operation> refused! path = <path> with err = <why>".
base::Result<std::string> ScriptPath(std::string_view operation, std::string_view path, PathAccess access);

// Writes the refusal line of ScriptPath.
void ReportRefusedPath(std::string_view operation, std::string_view path, std::string_view why);

// The path as it may appear in a log line: control bytes (a NUL among them) are
// written as \xNN.
std::string PathForLog(std::string_view path);

}  // namespace Framework::Lua
