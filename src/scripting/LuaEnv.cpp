#include "scripting/LuaEnv.h"

#include <cstring>
#include <exception>
#include <utility>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/ScriptLibraries.h"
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

// loadfile([filename [, mode [, env]]]); the mode is always "t". Upvalue 1: true
// when the file name follows the path rule.
int TextOnlyLoadFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    const int envArg = lua_isnone(L, 3) ? 0 : 3;
    if (name && lua_toboolean(L, lua_upvalueindex(1))) {
        if (!ConfineArgument(L, 1, "loadfile", PathAccess::Read)) {
            lua_pushnil(L);
            lua_insert(L, -2);
            return 2;
        }
        name = lua_tostring(L, 1);
    }
    return FinishLoad(L, luaL_loadfilex(L, name, "t"), envArg);
}

// dofile([filename]), text only. Upvalue 1 as for loadfile.
int TextOnlyDoFile(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (name && lua_toboolean(L, lua_upvalueindex(1))) {
        if (!ConfineArgument(L, 1, "dofile", PathAccess::Read)) return lua_error(L);
        name = lua_tostring(L, 1);
    }
    if (luaL_loadfilex(L, name, "t") != LUA_OK) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// The Lua file searcher of package.searchers, loading text only. Upvalue 1:
// package; upvalue 2: true when the search follows the path rule (then it asks the
// confined searchpath directly, whatever package.searchpath has become).
int TextFileSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (lua_toboolean(L, lua_upvalueindex(2)))
        lua_pushcfunction(L, &ConfinedSearchPath);
    else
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

// ---- finalizers and metatables ------------------------------------------------
// Lua 5.3 re-raises an error from a __gc metamethod at whatever allocation
// triggered the collection step: inside native code (unwinding past C++ frames),
// or outside any protected call (a panic). It calls whatever function the
// object's metatable holds under "__gc" at that moment. So no finalizer that a
// script can set or change is ever left for Lua to call:
//   - setmetatable(t, mt) with a __gc in mt keeps Lua from marking t for
//     finalization (the field is hidden while the metatable is set) and gives t a
//     sentinel instead: a userdata whose user value is t, kept in a weak-keyed
//     registry table under t. When t becomes garbage the sentinel is collected
//     with it, and its native finalizer calls the __gc that t's metatable holds
//     then, protected, reporting an error. Scripts see their metatable as they set it.
//   - getmetatable(u) of a userdata (a native object, a file, a socket) gives a
//     stand-in: reads pass through to the metatable (but "__gc" reads nil),
//     writes go to it, except for "__gc", "__mode", "__metatable" and keys
//     that are not strings, which raise an error.

// Registry keys (their addresses).
const char kSentinels = 0;     // weak-keyed table: table -> its sentinel
const char kSentinelMeta = 0;  // the sentinels' metatable
const char kStandIns = 0;      // weak-keyed table: userdata metatable -> its stand-in

void ReportFinalizerError(lua_State* L) noexcept {
    try {
        const char* msg = lua_tostring(L, -1);
        LuaError error{std::string("error in __gc metamethod: ") + (msg ? msg : "(no message)"), {}};
        if (BridgeContext* ctx = BridgeContext::Of(L)) ctx->Report(error);
    } catch (...) {
    }
}

// The sentinel's __gc: runs the current finalizer of its table, protected.
int SentinelGc(lua_State* L) {
    if (lua_getuservalue(L, 1) != LUA_TTABLE) return 0;
    const int table = lua_gettop(L);
    // Finalized once, as Lua does: a table brought back to life gets a new
    // sentinel only from a new setmetatable.
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);
    lua_pushvalue(L, table);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (!lua_getmetatable(L, table)) return 0;
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, -2) != LUA_TFUNCTION) return 0;
    lua_pushvalue(L, table);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) ReportFinalizerError(L);
    return 0;
}

// setmetatable(t, mt), with a script's __gc run through t's sentinel.
int GuardedSetMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    bool finalized = false;
    if (type == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        finalized = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
    }
    if (!finalized) {
        lua_setmetatable(L, 1);
        return 1;
    }
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinels);  // 3
    lua_pushvalue(L, 1);
    if (lua_rawget(L, 3) == LUA_TNIL) {
        lua_newuserdata(L, 0);  // 5
        lua_pushvalue(L, 1);
        lua_setuservalue(L, 5);
        lua_rawgetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);
        lua_setmetatable(L, 5);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 5);
        lua_rawset(L, 3);
    }
    lua_settop(L, 2);
    // Nothing between hiding and restoring the field allocates, so no collection
    // step (and no script) runs while it is hidden.
    lua_pushliteral(L, "__gc");  // 3
    lua_pushvalue(L, 3);
    lua_rawget(L, 2);            // 4: the finalizer
    lua_pushvalue(L, 3);
    lua_pushnil(L);
    lua_rawset(L, 2);
    lua_pushvalue(L, 2);
    lua_setmetatable(L, 1);
    lua_pushvalue(L, 3);
    lua_pushvalue(L, 4);
    lua_rawset(L, 2);
    lua_settop(L, 1);
    return 1;
}

// A metatable field a script may not touch through a stand-in.
bool Guarded(lua_State* L, int key) {
    if (lua_type(L, key) != LUA_TSTRING) return true;
    const char* name = lua_tostring(L, key);
    return std::strcmp(name, "__gc") == 0 || std::strcmp(name, "__mode") == 0 ||
           std::strcmp(name, "__metatable") == 0;
}

// Stand-in __index (stand-in, key). Upvalue 1: the metatable.
int StandInIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "__gc") == 0) return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

// Stand-in __newindex (stand-in, key, value). Upvalue 1: the metatable.
int StandInNewIndex(lua_State* L) {
    if (Guarded(L, 2))
        return luaL_error(L, "cannot change '%s' of a native object's metatable", luaL_tolstring(L, 2, nullptr));
    lua_settop(L, 3);
    lua_rawset(L, lua_upvalueindex(1));
    return 0;
}

// next over the metatable, skipping the guarded fields. Upvalue 1: the metatable.
int StandInNext(lua_State* L) {
    lua_settop(L, 2);
    while (lua_next(L, lua_upvalueindex(1)) != 0) {
        if (!Guarded(L, -2)) return 2;
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    return 1;
}

// Stand-in __pairs. Upvalue 1: the metatable.
int StandInPairs(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, &StandInNext, 1);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// getmetatable(v), with a stand-in for the metatable of a userdata.
int GuardedGetMetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const int mt = lua_gettop(L);
    if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return 1;
    if (lua_type(L, 1) != LUA_TUSERDATA) return 1;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kStandIns);
    const int standIns = lua_gettop(L);
    lua_pushvalue(L, mt);
    if (lua_rawget(L, standIns) != LUA_TNIL) return 1;
    lua_pop(L, 1);
    lua_newtable(L);  // the stand-in
    lua_createtable(L, 0, 4);
    for (auto [name, fn] : {std::pair{"__index", &StandInIndex}, std::pair{"__newindex", &StandInNewIndex},
                            std::pair{"__pairs", &StandInPairs}}) {
        lua_pushvalue(L, mt);
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, -2, name);
    }
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, mt);
    lua_pushvalue(L, -2);
    lua_rawset(L, standIns);
    return 1;
}

void InstallFinalizerGuards(lua_State* L) {
    for (const char* key : {&kSentinels, &kStandIns}) {
        lua_createtable(L, 0, 0);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        lua_rawsetp(L, LUA_REGISTRYINDEX, key);
    }
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &SentinelGc);
    lua_setfield(L, -2, "__gc");
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSentinelMeta);
}

// A collector step or cycle, run protected. Upvalue-free: arg 1 is the
// lua_gc option, arg 2 its data.
int ProtectedGc(lua_State* L) {
    int what = static_cast<int>(lua_tointeger(L, 1));
    int data = static_cast<int>(lua_tointeger(L, 2));
    lua_pushboolean(L, lua_gc(L, what, data));
    return 1;
}

// Installs the text-only rules, the guarded metatable functions and the
// searchers: preload, the native loaders, Lua files (text only), and for a
// developer environment also the C module searchers as they were.
void InstallLoading(lua_State* L, bool developer) {
    InstallFinalizerGuards(L);
    lua_pushglobaltable(L);
    lua_pushcfunction(L, &TextOnlyLoad);
    lua_setfield(L, -2, "load");
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextOnlyLoadFile, 1);
    lua_setfield(L, -2, "loadfile");
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextOnlyDoFile, 1);
    lua_setfield(L, -2, "dofile");
    lua_pushcfunction(L, &GuardedSetMetatable);
    lua_setfield(L, -2, "setmetatable");
    lua_pushcfunction(L, &GuardedGetMetatable);
    lua_setfield(L, -2, "getmetatable");
    lua_pop(L, 1);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    int old = lua_gettop(L);
    lua_createtable(L, 5, 0);
    lua_rawgeti(L, old, 1);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, &NativeSearcher);
    lua_rawseti(L, -2, 2);
    lua_pushvalue(L, old - 1);
    lua_pushboolean(L, !developer);
    lua_pushcclosure(L, &TextFileSearcher, 2);
    lua_rawseti(L, -2, 3);
    if (developer) {
        lua_Integer next = 4;
        for (lua_Integer i = 3; lua_rawgeti(L, old, i) != LUA_TNIL; ++i) lua_rawseti(L, -2, next++);
        lua_pop(L, 1);
    }
    lua_setfield(L, old - 1, "searchers");
    lua_pop(L, 2);
}

// The setting that makes an environment a developer one when its options leave it open.
bool DeveloperModeSetting() {
    engine::Engine* engine = engine::Engine::Current();
    return engine && engine->settings().GetBool("lua.developer_mode", false);
}

}  // namespace

LuaEnv::LuaEnv(std::vector<Binder> binders) : LuaEnv(LuaEnvOptions{std::move(binders), {}, {}, 0}) {}

LuaEnv::LuaEnv(LuaEnvOptions options)
    : gcStepKb_(options.gcStepKb), developerMode_(options.developerMode.value_or(DeveloperModeSetting())) {
    L_ = luaL_newstate();
    if (!L_) {
        engine::Log::Error("Lua bridge: cannot create a Lua state (out of memory)");
        return;
    }
    context_ = std::make_unique<BridgeContext>(L_);
    context_->SetReporter(std::move(options.reporter));
    context_->loaders = std::move(options.loaders);
    luaL_openlibs(L_);
    InstallLoading(L_, developerMode_);
    if (developerMode_)
        engine::Log::Warning("Lua developer mode: scripts have the full standard libraries and native modules");
    else
        RestrictLibraries(L_);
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
