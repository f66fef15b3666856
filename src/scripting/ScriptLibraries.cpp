#include "scripting/ScriptLibraries.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/Application.h"

namespace Framework::Lua {

namespace {

// What the rule decided for one path, held in plain storage: the functions that
// raise Lua errors keep only this kind of object alive.
struct PathOutcome {
    bool ok = false;
    size_t size = 0;
    char text[4352];  // the path to use, or the refusal text
};

void SetText(PathOutcome& out, bool ok, std::string_view text) noexcept {
    out.ok = ok;
    out.size = std::min(text.size(), sizeof out.text);
    std::memcpy(out.text, text.data(), out.size);
}

// Applies the path rule; a refusal is logged under `operation` unless it is null.
void Decide(PathOutcome& out, std::string_view path, const char* operation, PathAccess access) noexcept {
    try {
        base::Result<std::string> full = ResolveScriptPath(path, access, ScriptRoots::Current());
        if (full && full->size() < sizeof out.text) return SetText(out, true, *full);
        const std::string why = full ? std::string("the path is too long") : full.error();
        if (operation) ReportRefusedPath(operation, path, why);
        SetText(out, false, PathForLog(path.substr(0, 4096)) + ": refused (" + why + ")");
    } catch (...) {
        SetText(out, false, "refused (out of memory)");
    }
}

// Calls the library's own function (upvalue 1) with the arguments as they are now.
int CallOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The usual failure of a file function, from the refusal text on top: nil, text, EACCES.
int RefusedResult(lua_State* L) {
    lua_pushnil(L);
    lua_insert(L, -2);
    lua_pushinteger(L, EACCES);
    return 3;
}

// An error, as the library raises for a file it cannot open.
int RefusedError(lua_State* L) {
    return luaL_error(L, "cannot open file %s", lua_tostring(L, -1));
}

int ConfinedOpen(lua_State* L) {
    luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    const PathAccess access =
        mode[0] == 'r' && std::strchr(mode, '+') == nullptr ? PathAccess::Read : PathAccess::Write;
    if (!ConfineArgument(L, 1, "io.open", access)) return RefusedResult(L);
    return CallOriginal(L);
}

int ConfinedLines(lua_State* L) {
    if (!lua_isnoneornil(L, 1)) {
        luaL_checkstring(L, 1);
        if (!ConfineArgument(L, 1, "io.lines", PathAccess::Read)) return RefusedError(L);
    }
    return CallOriginal(L);
}

int ConfinedInput(lua_State* L) {
    if (lua_isstring(L, 1) && !ConfineArgument(L, 1, "io.input", PathAccess::Read)) return RefusedError(L);
    return CallOriginal(L);
}

int ConfinedOutput(lua_State* L) {
    if (lua_isstring(L, 1) && !ConfineArgument(L, 1, "io.output", PathAccess::Write)) return RefusedError(L);
    return CallOriginal(L);
}

int ConfinedRemove(lua_State* L) {
    luaL_checkstring(L, 1);
    if (!ConfineArgument(L, 1, "os.remove", PathAccess::Write)) return RefusedResult(L);
    return CallOriginal(L);
}

int ConfinedRename(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    if (!ConfineArgument(L, 1, "os.rename", PathAccess::Write)) return RefusedResult(L);
    if (!ConfineArgument(L, 2, "os.rename", PathAccess::Write)) return RefusedResult(L);
    return CallOriginal(L);
}

// A new empty file in the temporary-cache folder, as os.tmpname makes one in the system's.
void MakeTempFile(PathOutcome& out) noexcept {
    try {
        const std::string root = engine::Application::temporaryCachePath();
        if (root.empty()) return SetText(out, false, "there is no temporary-cache folder");
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        std::string name = root + "/lua_XXXXXX";
        if (name.size() >= sizeof out.text) return SetText(out, false, "the folder's path is too long");
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return SetText(out, false, std::strerror(errno));
        ::close(fd);
        SetText(out, true, name);
    } catch (...) {
        SetText(out, false, "out of memory");
    }
}

int ConfinedTmpName(lua_State* L) {
    PathOutcome out;
    MakeTempFile(out);
    lua_pushlstring(L, out.text, out.size);
    if (!out.ok) return luaL_error(L, "unable to generate a unique filename (%s)", lua_tostring(L, -1));
    return 1;
}

// os.getenv without the application's own settings: build settings (keys, access
// codes) can come from STOREY_* variables, and scripts are downloaded code.
int FilteredGetenv(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (std::strncmp(name, "STOREY_", 7) == 0) {
        lua_pushnil(L);
        return 1;
    }
    const char* value = std::getenv(name);
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// A file the rule lets scripts read, and that can be opened; `out` holds its full path.
bool Readable(PathOutcome& out, const char* file) noexcept {
    Decide(out, file, nullptr, PathAccess::Read);
    if (!out.ok) return false;
    out.text[out.size] = '\0';
    std::FILE* f = std::fopen(out.text, "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Pushes the next template of a ";"-separated path list; null when there is none.
const char* PushNextTemplate(lua_State* L, const char* path) {
    while (*path == ';') ++path;
    if (*path == '\0') return nullptr;
    const char* end = std::strchr(path, ';');
    if (!end) end = path + std::strlen(path);
    lua_pushlstring(L, path, static_cast<size_t>(end - path));
    return end;
}

void Remove(lua_State* L, int table, const char* name) {
    lua_pushnil(L);
    lua_setfield(L, table, name);
}

void Wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, table, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

}  // namespace

bool ConfineArgument(lua_State* L, int arg, const char* operation, PathAccess access) noexcept {
    arg = lua_absindex(L, arg);
    size_t size = 0;
    const char* text = lua_tolstring(L, arg, &size);
    PathOutcome out;
    if (text)
        Decide(out, std::string_view(text, size), operation, access);
    else
        SetText(out, false, "refused (not a path)");
    lua_pushlstring(L, out.text, out.size);
    if (!out.ok) return false;
    lua_replace(L, arg);
    return true;
}

// Lua's own searchpath, but each candidate must pass the path rule (silently: the
// candidates come from the path list, not from the caller), and the file found is
// returned as the full path the rule resolved it to.
int ConfinedSearchPath(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* path = luaL_checkstring(L, 2);
    const char* sep = luaL_optstring(L, 3, ".");
    const char* dirsep = luaL_optstring(L, 4, "/");
    lua_settop(L, 4);
    if (*sep != '\0') name = luaL_gsub(L, name, sep, dirsep);
    lua_pushliteral(L, "");  // the "no file" lines so far
    const int message = lua_gettop(L);
    while ((path = PushNextTemplate(L, path)) != nullptr) {
        const char* file = luaL_gsub(L, lua_tostring(L, -1), "?", name);
        lua_remove(L, -2);
        PathOutcome found;
        if (Readable(found, file)) {
            lua_pushlstring(L, found.text, found.size);
            return 1;
        }
        lua_pushfstring(L, "\n\tno file '%s'", file);
        lua_remove(L, -2);
        lua_concat(L, 2);
        lua_settop(L, message);
    }
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void RestrictLibraries(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "os");
    const int os = lua_gettop(L);
    Remove(L, os, "execute");
    Remove(L, os, "exit");
    Wrap(L, os, "remove", &ConfinedRemove);
    Wrap(L, os, "rename", &ConfinedRename);
    lua_pushcfunction(L, &ConfinedTmpName);
    lua_setfield(L, os, "tmpname");
    lua_pushcfunction(L, &FilteredGetenv);
    lua_setfield(L, os, "getenv");

    lua_getglobal(L, "io");
    const int io = lua_gettop(L);
    Remove(L, io, "popen");
    Wrap(L, io, "open", &ConfinedOpen);
    Wrap(L, io, "lines", &ConfinedLines);
    Wrap(L, io, "input", &ConfinedInput);
    Wrap(L, io, "output", &ConfinedOutput);

    lua_getglobal(L, "package");
    const int package = lua_gettop(L);
    Remove(L, package, "loadlib");
    lua_pushcfunction(L, &ConfinedSearchPath);
    lua_setfield(L, package, "searchpath");

    // A new debug table: the old one, with everything else, is reachable nowhere.
    lua_getglobal(L, "debug");
    const int full = lua_gettop(L);
    lua_createtable(L, 0, 2);
    const int debug = lua_gettop(L);
    for (const char* keep : {"traceback", "getinfo"}) {
        lua_getfield(L, full, keep);
        lua_setfield(L, debug, keep);
    }
    lua_pushvalue(L, debug);
    lua_setglobal(L, "debug");
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_pushvalue(L, debug);
    lua_setfield(L, -2, "debug");
    lua_settop(L, top);
}

}  // namespace Framework::Lua
