#pragma once
// The standard libraries as scripts have them (internal to the environment).
//
// RestrictLibraries, applied to every environment that is not a developer one:
//   - absent: os.execute, os.exit, io.popen, package.loadlib (and the C and
//     all-in-one searchers, which LuaEnv leaves out of package.searchers);
//   - following the path rule of ScriptPaths.h: io.open, io.lines, io.input,
//     io.output, os.remove, os.rename, package.searchpath, and os.tmpname, which
//     names a new file in the temporary-cache folder (LuaEnv confines loadfile,
//     dofile and the Lua file searcher the same way);
//   - debug holds traceback and getinfo only.
// Everything else of the standard libraries is as Lua has it.
//
// The functions here raise Lua errors only where no C++ object is alive: the
// C++ work runs in noexcept helpers that return before the error is raised.
#include "scripting/LuaInclude.h"
#include "scripting/ScriptPaths.h"

namespace Framework::Lua {

void RestrictLibraries(lua_State* L);

// Replaces the string at stack index `arg` by the path ScriptPath gives for it
// (logging a refusal under `operation`). On a refusal the argument is left as it
// was, the refusal text ("<path>: refused (<why>)") is pushed and false returned.
bool ConfineArgument(lua_State* L, int arg, const char* operation, PathAccess access) noexcept;

// package.searchpath(name, path [, sep [, rep]]) looking only at candidates the
// path rule lets a script read: the file, or nil and the "no file" lines.
int ConfinedSearchPath(lua_State* L);

}  // namespace Framework::Lua
