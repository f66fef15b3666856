#pragma once
// LuaEnv: one Lua 5.3 environment with the bridge set up.
//
// Creating it opens the standard libraries, installs the text-only loading
// rules, registers the script modules ("socket", "mime", "ltn12", "lpeg",
// "rapidjson" ...) in package.preload and runs the binders, one function per
// framework module that registers that module's classes:
//
//     void BindResources(Framework::Lua::LuaEnv& env) { env.Class<ResManager>("ResManager")...; }
//     LuaEnv env({&BindResources, &BindNet});
//
// Everything runs on the main thread. Calls into Lua are protected: errors are
// reported (logged with their traceback by default) and returned.
//
// Scripts are downloaded content, so every chunk is loaded as text only:
// precompiled bytecode is refused by DoString, the loaders, require, load,
// loadfile and dofile (Lua does not verify bytecode; a crafted chunk can
// corrupt memory).
//
// Scripts also get least privilege (ScriptLibraries.h): no process control, no
// native libraries, file access only inside the application's folders
// (ScriptPaths.h), and a debug library of traceback and getinfo. A developer
// environment (LuaEnvOptions::developerMode, setting "lua.developer_mode")
// keeps the full standard libraries and the native module searchers, for a
// debugger such as "emmy_core".
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "scripting/Call.h"
#include "scripting/ClassBuilder.h"
#include "scripting/Context.h"
#include "scripting/LuaRef.h"
#include "scripting/LuaValue.h"

namespace Framework::Lua {

class LuaEnv;

// Registers one module's classes with an environment.
using Binder = std::function<void(LuaEnv&)>;

struct LuaEnvOptions {
    std::vector<Binder> binders;
    std::vector<Loader> loaders;
    ErrorReporter reporter;  // default: engine::Log error with the traceback
    int gcStepKb = 0;        // Tick(): LUA_GCSTEP size; 0 is one basic step
    // Full standard libraries and native searchers. Unset: the running engine's
    // setting "lua.developer_mode" (off without an engine).
    std::optional<bool> developerMode;
};

class LuaEnv {
public:
    LuaEnv() : LuaEnv(LuaEnvOptions{}) {}
    explicit LuaEnv(std::vector<Binder> binders);
    explicit LuaEnv(LuaEnvOptions options);
    ~LuaEnv();
    LuaEnv(const LuaEnv&) = delete;
    LuaEnv& operator=(const LuaEnv&) = delete;

    // ---- registration ----
    template <typename T>
    ClassBuilder<T> Class(std::string_view fullName);
    NamespaceBuilder Namespace(std::string_view path) { return NamespaceBuilder(L_, std::string(path)); }
    template <typename E>
    void Enum(std::string_view fullName, std::initializer_list<std::pair<const char*, E>> values);
    // Runs one more binder now.
    void Bind(const Binder& binder);

    // Loaders are asked after package.preload and before the file searchers.
    void AddLoader(Loader loader);
    // require(name) runs `open` (a luaopen_* function); replaces an earlier one.
    void AddPreload(std::string_view name, lua_CFunction open);

    // ---- running ----
    // Runs a text chunk; returns its results.
    base::Result<std::vector<LuaValue>> DoString(std::string_view text, std::string_view chunkName = "chunk");
    // Calls the function at a global path ("Main.Update") with arguments.
    base::Result<std::vector<LuaValue>> Call(std::string_view functionPath, const std::vector<LuaValue>& args = {});
    // A global (dotted paths walk tables, raw) converted to T. Typed callables:
    // GetGlobal<std::function<void(float)>>("Update"); a missing function gives an empty one.
    template <typename T>
    base::Result<T> GetGlobal(std::string_view path) const;
    template <typename T>
    base::Status SetGlobal(std::string_view name, T&& value);
    LuaTable Globals() const;

    // Per-frame maintenance: one bounded incremental collector step.
    // Returns true when the step finished a collection cycle.
    bool Tick();
    void SetGcStep(int kb) { gcStepKb_ = kb; }
    void FullGc();
    size_t MemoryBytes() const;

    void SetErrorReporter(ErrorReporter reporter);

    // Closes the state. References held by native code become invalid (their
    // calls fail, releasing them is harmless). Disposing from inside a call
    // into Lua closes the state when that call returns.
    void Dispose();
    bool IsDisposed() const { return L_ == nullptr; }

    bool developerMode() const { return developerMode_; }
    lua_State* state() const { return L_; }
    BridgeContext* context() const { return context_.get(); }

private:
    bool RunGc(int what, int data);
    // Pushes the value at a dotted global path (nil if missing).
    void PushGlobalPath(std::string_view path) const;

    lua_State* L_ = nullptr;
    std::unique_ptr<BridgeContext> context_;
    int gcStepKb_ = 0;
    bool developerMode_ = false;
};

template <typename T>
ClassBuilder<T> LuaEnv::Class(std::string_view fullName) {
    if (!L_) return ClassBuilder<T>(nullptr, nullptr);
    ClassInfo& info = context_->Ensure(L_, TraitsOf<T>());
    int top = lua_gettop(L_);
    bool ok = SetUpClassTable(L_, info, fullName);
    lua_settop(L_, top);
    return ClassBuilder<T>(L_, ok ? &info : nullptr);
}

template <typename E>
void LuaEnv::Enum(std::string_view fullName, std::initializer_list<std::pair<const char*, E>> values) {
    static_assert(std::is_enum_v<E>);
    if (!L_ || !PushPath(L_, fullName)) return;
    FillEnumTable(L_, values);
    lua_pop(L_, 1);
}

template <typename T>
base::Result<T> LuaEnv::GetGlobal(std::string_view path) const {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    CallScope scope(context_.get());
    int top = lua_gettop(L_);
    PushGlobalPath(path);
    std::string what = "global '" + std::string(path) + "'";
    base::Result<T> result = detail::ConvertTop<T>(L_, what.c_str());
    lua_settop(L_, top);
    return result;
}

template <typename T>
base::Status LuaEnv::SetGlobal(std::string_view name, T&& value) {
    if (!L_) return base::Fail("the Lua environment has been disposed");
    return Globals().RawSet(std::string(name), std::forward<T>(value));
}

}  // namespace Framework::Lua
