#include "scripting/LuaEnv.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "scripting/ScriptModules.h"

namespace Framework::Lua {

namespace {

// ---- text-only loading -------------------------------------------------------------
// These run as lua_CFunctions and may raise Lua errors, so they hold no C++ objects.

// They keep no reference to the library's own load/loadfile/setmetatable (not even as
// an upvalue, which the debug library could hand to a script), so every chunk a script
// loads is text.

// Ends a load: on success the chunk, its first upvalue set to `envArg` when given; on
// failure nil and the message.
int FinishLoad(lua_State* L, int status, int envArg) {
    if (status != LUA_OK) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (envArg != 0) {
        lua_pushvalue(L, envArg);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

constexpr int kReaderSlot = 5;  // keeps the piece the reader returned alive

// Pieces of a chunk from the function at stack index 1.
const char* ChunkPieces(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// load(chunk [, chunkname [, mode [, env]]]); the mode is always "t".
int TextOnlyLoad(lua_State* L) {
    const int envArg = lua_isnone(L, 4) ? 0 : 4;
    size_t length = 0;
    if (const char* text = lua_tolstring(L, 1, &length)) {
        const char* name = luaL_optstring(L, 2, text);
        return FinishLoad(L, luaL_loadbufferx(L, text, length, name, "t"), envArg);
    }
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, kReaderSlot);
    return FinishLoad(L, lua_load(L, &ChunkPieces, nullptr, name, "t"), envArg);
}

// loadfile([filename [, mode [, env]]]); the mode is always "t".
int TextOnlyLoadFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    const int envArg = lua_isnone(L, 3) ? 0 : 3;
    return FinishLoad(L, luaL_loadfilex(L, name, "t"), envArg);
}

// dofile([filename]), text only.
int TextOnlyDoFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The Lua file searcher of package.searchers, loading text only. Upvalue 1: package.
int TextFileSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "searchpath");
    lua_pushvalue(L, 1);
    if (lua_getfield(L, lua_upvalueindex(1), "path") != LUA_TSTRING)
        return luaL_error(L, "'package.path' must be a string");
    lua_call(L, 2, 2);
    if (lua_isnil(L, -2)) return 1;  // the "no file" message
    const char* file = lua_tostring(L, -2);
    if (luaL_loadfilex(L, file, "t") != LUA_OK)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file,
                          lua_tostring(L, -1));
    lua_pushstring(L, file);
    return 2;
}

// Asks the native loaders. Returns 2 (loader function, chunk name), 1 (a
// "not found" message) or -1 (an error message) with the values pushed.
int AskLoaders(lua_State* L) noexcept {
    BridgeContext* ctx = BridgeContext::Of(L);
    try {
        std::string requested = lua_tostring(L, 1);
        for (const Loader& loader : ctx->loaders) {
            std::string name = requested;
            base::Result<std::optional<std::string>> found = loader(name);
            if (!found.ok()) {
                std::string msg = "error loading module '" + requested + "': " + found.error();
                lua_pushlstring(L, msg.data(), msg.size());
                return -1;
            }
            if (!found.value()) continue;
            const std::string& text = *found.value();
            std::string chunkName = "@" + name;
            if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
                std::string msg = "error loading module '" + requested + "':\n\t" + lua_tostring(L, -1);
                lua_pop(L, 1);
                lua_pushlstring(L, msg.data(), msg.size());
                return -1;
            }
            lua_pushlstring(L, name.data(), name.size());
            return 2;
        }
        std::string msg = "\n\tno native loader knows '" + requested + "'";
        lua_pushlstring(L, msg.data(), msg.size());
        return 1;
    } catch (const std::exception& e) {
        lua_pushfstring(L, "error loading module '%s': %s", lua_tostring(L, 1), e.what());
        return -1;
    } catch (...) {
        lua_pushfstring(L, "error loading module '%s'", lua_tostring(L, 1));
        return -1;
    }
}

int NativeSearcher(lua_State* L) {
    luaL_checkstring(L, 1);
    int n = AskLoaders(L);
    if (n < 0) return lua_error(L);
    return n;
}

// ---- finalizers -------------------------------------------------------------------
// Lua 5.3 re-raises an error from a __gc metamethod at whatever allocation
// triggered the collection step: inside native code, or outside any protected
// call (a panic). Script finalizers are therefore wrapped: setmetatable
// replaces a __gc function by a guard that calls it protected and reports
// its error instead.

void ReportFinalizerError(lua_State* L) noexcept {
    try {
        const char* msg = lua_tostring(L, -1);
        LuaError error{std::string("error in __gc metamethod: ") + (msg ? msg : "(no message)"), {}};
        if (BridgeContext* ctx = BridgeContext::Of(L)) ctx->Report(error);
    } catch (...) {
    }
}

int GcGuard(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (lua_pcall(L, lua_gettop(L) - 1, 0, 0) != LUA_OK) ReportFinalizerError(L);
    return 0;
}

// setmetatable(t, mt), with a script's __gc run protected.
int GuardedSetMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        if (lua_rawget(L, 2) == LUA_TFUNCTION && lua_tocfunction(L, -1) != &GcGuard) {
            lua_pushcclosure(L, &GcGuard, 1);
            lua_pushliteral(L, "__gc");
            lua_insert(L, -2);
            lua_rawset(L, 2);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_setmetatable(L, 1);
    return 1;
}

// A collector step or cycle, run protected. Upvalue-free: arg 1 is the
// lua_gc option, arg 2 its data.
int ProtectedGc(lua_State* L) {
    int what = static_cast<int>(lua_tointeger(L, 1));
    int data = static_cast<int>(lua_tointeger(L, 2));
    lua_pushboolean(L, lua_gc(L, what, data));
    return 1;
}

// Installs the text-only rules and the native searcher.
void InstallLoading(lua_State* L) {
    lua_pushglobaltable(L);
    lua_pushcfunction(L, &TextOnlyLoad);
    lua_setfield(L, -2, "load");
    lua_pushcfunction(L, &TextOnlyLoadFile);
    lua_setfield(L, -2, "loadfile");
    lua_pushcfunction(L, &TextOnlyDoFile);
    lua_setfield(L, -2, "dofile");
    lua_pushcfunction(L, &GuardedSetMetatable);
    lua_setfield(L, -2, "setmetatable");
    lua_pop(L, 1);

    // package.searchers: preload, native loaders, Lua files (text only), then
    // the C module searchers as they were.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    int old = lua_gettop(L);
    lua_createtable(L, 5, 0);
    lua_rawgeti(L, old, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, &NativeSearcher);
    lua_rawseti(L, -2, 2);
    lua_pushvalue(L, old - 1);
    lua_pushcclosure(L, &TextFileSearcher, 1);
    lua_rawseti(L, -2, 3);
    lua_Integer next = 4;
    for (lua_Integer i = 3; lua_rawgeti(L, old, i) != LUA_TNIL; ++i) lua_rawseti(L, -2, next++);
    lua_pop(L, 1);
    lua_setfield(L, old - 1, "searchers");
    lua_pop(L, 2);
}

}  // namespace

LuaEnv::LuaEnv(std::vector<Binder> binders) : LuaEnv(LuaEnvOptions{std::move(binders), {}, {}, 0}) {}

LuaEnv::LuaEnv(LuaEnvOptions options) : gcStepKb_(options.gcStepKb) {
    L_ = luaL_newstate();
    if (!L_) {
        engine::Log::Error("Lua bridge: cannot create a Lua state (out of memory)");
        return;
    }
    context_ = std::make_unique<BridgeContext>(L_);
    context_->SetReporter(std::move(options.reporter));
    context_->loaders = std::move(options.loaders);
    luaL_openlibs(L_);
    InstallLoading(L_);
    RegisterScriptModules(*this);
    RegisterBridgeHelpers(*this);
    lua_settop(L_, 0);
    for (const Binder& binder : options.binders) Bind(binder);
}

LuaEnv::~LuaEnv() {
    Dispose();
}

void LuaEnv::Bind(const Binder& binder) {
    if (!L_ || !binder) return;
    int top = lua_gettop(L_);
    try {
        binder(*this);
    } catch (const std::exception& e) {
        engine::Log::Format(engine::LogLevel::Error, "Lua bridge: a binder failed: {0}", e.what());
    } catch (...) {
        engine::Log::Error("Lua bridge: a binder failed");
    }
    lua_settop(L_, top);
}

void LuaEnv::AddLoader(Loader loader) {
    if (context_ && loader) context_->loaders.push_back(std::move(loader));
}

void LuaEnv::AddPreload(std::string_view name, lua_CFunction open) {
    if (!L_) return;
    int top = lua_gettop(L_);
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "preload");
    lua_pushlstring(L_, name.data(), name.size());
    lua_pushcfunction(L_, open);
    lua_rawset(L_, -3);
    lua_settop(L_, top);
}

base::Result<std::vector<LuaValue>> LuaEnv::DoString(std::string_view text, std::string_view chunkName) {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    lua_State* L = L_;
    CallScope scope(context_.get());
    int top = lua_gettop(L);
    lua_pushcfunction(L, &TracebackHandler);
    std::string name(chunkName);
    int status = luaL_loadbufferx(L, text.data(), text.size(), name.c_str(), "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, top + 1);
    if (status != LUA_OK) {
        std::string error = ReportCallError(L, status);
        lua_settop(L, top);
        return base::Fail(std::move(error));
    }
    std::vector<LuaValue> results;
    for (int i = top + 2; i <= lua_gettop(L); ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, top);
    return results;
}

base::Result<std::vector<LuaValue>> LuaEnv::Call(std::string_view functionPath,
                                                 const std::vector<LuaValue>& args) {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    int top = lua_gettop(L_);
    PushGlobalPath(functionPath);
    if (lua_isnil(L_, -1)) {
        lua_settop(L_, top);
        return base::Fail("no Lua function '" + std::string(functionPath) + "'");
    }
    LuaFunction fn(L_, -1);
    lua_settop(L_, top);
    return fn.Invoke(args);
}

void LuaEnv::PushGlobalPath(std::string_view path) const {
    lua_pushglobaltable(L_);
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        std::string_view part =
            path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (lua_type(L_, -1) != LUA_TTABLE) {
            lua_pop(L_, 1);
            lua_pushnil(L_);
            return;
        }
        lua_pushlstring(L_, part.data(), part.size());
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

LuaTable LuaEnv::Globals() const {
    if (!L_) return {};
    lua_pushglobaltable(L_);
    LuaTable globals(L_, -1);
    lua_pop(L_, 1);
    return globals;
}

bool LuaEnv::RunGc(int what, int data) {
    if (!L_) return false;
    lua_State* L = L_;
    CallScope scope(context_.get());
    int top = lua_gettop(L);
    lua_pushcfunction(L, &TracebackHandler);
    lua_pushcfunction(L, &ProtectedGc);
    lua_pushinteger(L, what);
    lua_pushinteger(L, data);
    bool finished = false;
    if (lua_pcall(L, 2, 1, top + 1) == LUA_OK)
        finished = lua_toboolean(L, -1) != 0;
    else
        ReportCallError(L, LUA_ERRRUN);
    lua_settop(L, top);
    return finished;
}

bool LuaEnv::Tick() {
    return RunGc(LUA_GCSTEP, gcStepKb_);
}

void LuaEnv::FullGc() {
    (void)RunGc(LUA_GCCOLLECT, 0);
}

size_t LuaEnv::MemoryBytes() const {
    if (!L_) return 0;
    return static_cast<size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
           static_cast<size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

void LuaEnv::SetErrorReporter(ErrorReporter reporter) {
    if (context_) context_->SetReporter(std::move(reporter));
}

void LuaEnv::Dispose() {
    if (!context_) return;
    lua_State* L = L_;
    L_ = nullptr;
    context_->anchor()->L = nullptr;  // references stop touching the state now
    if (context_->callDepth > 0) {
        // Inside a call into Lua (a script asked for it): close when it returns.
        BridgeContext* ctx = context_.get();
        ctx->pendingClose = std::move(context_);
        return;
    }
    lua_close(L);
    context_.reset();
}

}  // namespace Framework::Lua
