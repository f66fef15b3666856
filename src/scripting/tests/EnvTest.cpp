// The environment: protected calls, loaders, text-only loading, references
// outliving the environment, disposal.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "base/Files.h"
#include "engine/core/Engine.h"
#include "scripting/tests/Fixtures.h"

namespace {
using namespace Framework::Lua;
using fixtures::Widget;

// Returns the first error-level entry whose text contains the given part, or null when none does,
// so a caller checks it before reading. The pointer refers to the element in the capture's own
// entries, not to a copy.
const engine::LogEntry* FindError(const engine::LogCapture& log, std::string_view part) {
    for (const auto& e : log.entries())
        if (e.level == engine::LogLevel::Error && e.text.find(part) != std::string::npos) return &e;
    return nullptr;
}

// One Lua function supplies both outcomes: a negative dt indexes a nil local and raises, any other
// dt is doubled. Calling it again through the same reference after the failure shows that the
// error left the environment and the reference usable.
TEST(LuaEnvCalls, ScriptErrorIsLoggedWithTracebackAndTheNextCallWorks) {
    engine::LogCapture log;
    LuaEnv env;
    ASSERT_TRUE(env.DoString("function Update(dt) if dt < 0 then local t = nil; return t.x end return dt * 2 end").ok());
    auto update = env.GetGlobal<LuaFunction>("Update");
    ASSERT_TRUE(update.ok());

    auto bad = update.value().Call<double>(-1.0);
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("attempt to index a nil value"), std::string::npos);
    const engine::LogEntry* entry = FindError(log, "attempt to index a nil value");
    ASSERT_NE(entry, nullptr);
    // The message is looked up in the entry's text and the traceback in its separate stackTrace.
    // Finding the name 'Update' there shows that the trace was taken while the failing function
    // was still on the Lua stack.
    EXPECT_NE(entry->stackTrace.find("stack traceback:"), std::string::npos);
    EXPECT_NE(entry->stackTrace.find("in function 'Update'"), std::string::npos);

    auto good = update.value().Call<double>(1.5);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 3.0);
    // A syntax error is logged and returned, too.
    EXPECT_FALSE(env.DoString("this is not lua").ok());
    EXPECT_NE(FindError(log, "syntax error"), nullptr);
    EXPECT_TRUE(env.DoString("return 1").ok());
}

TEST(LuaEnvCalls, TypedCallablesFromGlobals) {
    LuaEnv env;
    ASSERT_TRUE(env.DoString("total = 0 function Update(dt) total = total + dt end Main = {Scale = function(x) return x * 3 end}").ok());
    auto update = env.GetGlobal<std::function<void(float)>>("Update");
    ASSERT_TRUE(update.ok());
    // A successful result can still hold an empty std::function, and calling that would throw
    // std::bad_function_call, so the callable is tested separately from the result.
    ASSERT_TRUE(update.value());
    update.value()(0.5f);
    update.value()(0.25f);
    // Starting from 0, the two calls add 0.5 and 0.25. Both are exact in float and in double, so
    // an exact comparison with 0.75 holds.
    EXPECT_EQ(env.GetGlobal<double>("total").value_or(0), 0.75);
    // A missing function is an empty callable, not an error.
    auto pause = env.GetGlobal<std::function<void(bool)>>("Pause");
    ASSERT_TRUE(pause.ok());
    // The result is ok while the callable inside it is empty, so a host can treat a script
    // function as optional by testing it before the call.
    EXPECT_FALSE(pause.value());
    // Dotted paths, and calls with argument lists.
    auto scale = env.GetGlobal<std::function<int(int)>>("Main.Scale");
    ASSERT_TRUE(scale.ok() && scale.value());
    EXPECT_EQ(scale.value()(7), 21);
    auto r = env.Call("Main.Scale", {4});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().at(0), 12);
    // Not a function: a clear failure.
    auto wrong = env.GetGlobal<LuaFunction>("total");
    ASSERT_FALSE(wrong.ok());
    // 'total' exists but holds the number left by the calls above. Unlike the missing 'Pause', a
    // global of the wrong type is an error, and the message names both the global and the type
    // found.
    EXPECT_NE(wrong.error().find("global 'total': function expected, got number"), std::string::npos);
}

// table.pack records the argument count in n as well as the values. The math.type checks are
// needed because Lua treats 40000 and 40000.0 as equal, so comparing values alone would not show
// an integer that had turned into a float on the way.
TEST(LuaEnvCalls, EventArgumentsKeepOrderAndIntegers) {
    LuaEnv env;
    ASSERT_TRUE(env.DoString("function Dispatch(...) got = table.pack(...) end").ok());
    LuaFunction dispatch = env.GetGlobal<LuaFunction>("Dispatch").value();
    std::vector<LuaValue> args = {"EVENT_AD_END", 1, 40000};
    ASSERT_TRUE(dispatch.Invoke(args).ok());
    auto r = env.DoString("return got.n, got[1], math.type(got[2]), got[3], math.type(got[3])");
    ASSERT_TRUE(r.ok());
    const auto& v = r.value();
    // The five results don't line up with the indices of 'got': v[0] is the count, v[1] the first
    // argument, v[2] the type of the second, and v[3] and v[4] the value and type of the third.
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], "EVENT_AD_END");
    EXPECT_EQ(v[2], "integer");
    EXPECT_EQ(v[3], 40000);
    EXPECT_EQ(v[4], "integer");
}

// Precompiled chunks are refused on every path a script or the host can load from.
TEST(LuaEnvSafety, BytecodeIsRefusedEverywhere) {
    engine::LogCapture log;
    engine::Engine engine;  // the folders scripts may load files from
    std::string bytecode;
    // The loader below captures this map by reference. It has to be filled later, because the
    // bytecode for the "evil" entry is produced by the very environment that the loader is handed
    // to.
    std::map<std::string, std::string> modules;
    LuaEnvOptions options;
    options.loaders.push_back([&](std::string& name) -> base::Result<std::optional<std::string>> {
        auto it = modules.find(name);
        if (it == modules.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    });
    LuaEnv env(std::move(options));
    // The chunk is dumped by the same Lua library that is then asked to load it, so a refusal
    // can't be explained by a mismatch of version or format.
    auto dumped = env.DoString("return string.dump(function() return 42 end)");
    ASSERT_TRUE(dumped.ok());
    bytecode = dumped.value()[0].AsString();
    // A precompiled Lua chunk starts with the escape byte, which is how Lua tells binary from
    // text. Without this check the cases below might be testing something that is not bytecode at
    // all.
    ASSERT_EQ(bytecode[0], '\x1b');
    modules["evil"] = bytecode;
    auto path = std::filesystem::path(engine::Application::persistentDataPath()) / "bytecode.luac";
    // The file goes into a folder scripts may load from, so loadfile and dofile have to refuse it
    // for its content and not for its location.
    ASSERT_TRUE(base::WriteFileAtomic(path, bytecode).ok());
    ASSERT_TRUE(env.SetGlobal("code", bytecode).ok());
    ASSERT_TRUE(env.SetGlobal("file", path.string()).ok());

    // The host's own entry point.
    auto direct = env.DoString(bytecode, "bytecode");
    ASSERT_FALSE(direct.ok());
    EXPECT_NE(direct.error().find("attempt to load a binary chunk"), std::string::npos);

    // Each snippet has to return a false value followed by a message. load and loadfile do that
    // themselves by returning nil and the error, while dofile and require raise, so those two are
    // wrapped in pcall to give the same shape. The label only identifies the case in a failure
    // message.
    struct Case {
        const char* what;
        const char* code;
    } cases[] = {
        {"load", "return load(code)"},
        {"load with mode b", "return load(code, 'x', 'b')"},
        {"load with env", "return load(code, 'x', 'bt', {})"},
        {"load from a reader", "local done; return load(function() if done then return nil end done = true return code end)"},
        {"loadfile", "return loadfile(file)"},
        {"loadfile with mode", "return loadfile(file, 'b')"},
        {"dofile", "return pcall(dofile, file)"},
        {"require via a loader", "return pcall(require, 'evil')"},
    };
    for (const Case& c : cases) {
        auto r = env.DoString(c.code);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        const auto& v = r.value();
        // Stops the test before v[1] is read if a snippet returned fewer than two values, as one
        // would if the chunk had loaded and load had returned just the function.
        ASSERT_GE(v.size(), 2u) << c.what;
        EXPECT_FALSE(v[0].Truthy()) << c.what;
        EXPECT_NE(v[1].AsString().find("binary chunk"), std::string::npos) << c.what << ": " << v[1].AsString();
    }
    // Text still loads on all of them, with the usual arguments.
    EXPECT_EQ(env.DoString("return load('return 5')()").value()[0], 5);
    // The fourth argument becomes the chunk's environment, so the global x resolves to 7 in that
    // table and not in the real globals.
    EXPECT_EQ(env.DoString("return load('return x', 'chunk', 't', {x = 7})()").value()[0], 7);
    // The reader is called until it returns nothing. The pieces 'return ' and '9' are joined into
    // one chunk, the third call ends the input, and running the chunk gives 9.
    EXPECT_EQ(env.DoString("local n = 0 return load(function() n = n + 1 if n == 1 then return 'return ' elseif n == 2 "
                           "then return '9' end end)()")
                  .value()[0],
              9);
    EXPECT_NE(env.DoString("local ok, e = load('return (') return e").value()[0].AsString().find("near <eof>"),
              std::string::npos);  // a syntax error: nil and the message
    // From here on setmetatable is checked for its standard behaviour: a metatable that is neither
    // nil nor a table raises, one protected by a __metatable field can't be replaced, and a
    // successful call returns its first argument.
    EXPECT_EQ(env.DoString("return pcall(setmetatable, {}, 5)").value()[0].Truthy(), false);
    EXPECT_EQ(env.DoString("local t = setmetatable({}, {__metatable = 'locked'}) return pcall(setmetatable, t, {})")
                  .value()[0]
                  .Truthy(),
              false);
    EXPECT_EQ(env.DoString("local t = {} return setmetatable(t, {__index = {k = 3}}) == t and t.k").value()[0], 3);

    // Even with the full debug library, nothing reachable from a script holds the
    // library's own loaders.
    LuaEnvOptions developer;
    developer.developerMode = true;
    LuaEnv full(std::move(developer));
    // This is a second environment with globals of its own, so the bytecode and the file path have
    // to be set again.
    ASSERT_TRUE(full.SetGlobal("code", bytecode).ok());
    ASSERT_TRUE(full.SetGlobal("file", path.string()).ok());
    // The first two snippets use debug.getupvalue to look for a loader kept as an upvalue of load
    // or loadfile. If there is none, they return nil and a text containing 'binary chunk', so the
    // checks below accept it just like a refusal. If there is one, it is called in mode 'b' and
    // must itself refuse the chunk.
    for (const char* code : {
             "local _, f = debug.getupvalue(load, 1) if not f then return nil, 'binary chunk: no upvalue' end "
             "return f(code, 'x', 'b')",
             "local _, f = debug.getupvalue(loadfile, 1) if type(f) ~= 'function' then return nil, 'binary chunk: "
             "no loader upvalue' end return f(file, 'b')",
             "return loadfile(file)",
         }) {
        auto r = full.DoString(code);
        ASSERT_TRUE(r.ok()) << code << ": " << r.error();
        ASSERT_GE(r.value().size(), 2u) << code;
        EXPECT_FALSE(r.value()[0].Truthy()) << code;
        EXPECT_NE(r.value()[1].AsString().find("binary chunk"), std::string::npos) << code;
    }
}

// The loader gives three kinds of answer: source text for a module it has, an empty optional to
// leave the name to the other searchers, and a failure that ends the require with an error.
TEST(LuaEnvLoaders, RequireAsksTheNativeLoaderWhichNamesTheChunk) {
    engine::LogCapture log;
    std::vector<std::string> asked;
    LuaEnvOptions options;
    options.loaders.push_back([&](std::string& name) -> base::Result<std::optional<std::string>> {
        // The name is recorded before the loop below rewrites it, which is why the later count
        // looks for the dotted form.
        asked.push_back(name);
        if (name == "emmy_core") return std::optional<std::string>();
        if (name == "broken.module") return base::Fail("content missing");
        // The name arrives as a mutable reference, so the change is visible to the caller:
        // 'ui.login.view' becomes 'ui/login/view' and is then used as the chunk name.
        for (char& c : name)
            if (c == '.') c = '/';
        if (name == "ui/login/view") return std::optional<std::string>("local m = {} function m.where() error('here') end return m");
        return std::optional<std::string>();
    });
    LuaEnv env(std::move(options));
    // error('here') puts the chunk name and line in front of its message, so calling where() under
    // pcall makes the chunk name visible in the returned text.
    auto r = env.DoString("local v = require 'ui.login.view' local ok, e = pcall(v.where) return e");
    ASSERT_TRUE(r.ok()) << r.error();
    // The rewritten name is the chunk name in messages.
    EXPECT_NE(r.value()[0].AsString().find("ui/login/view:1:"), std::string::npos) << r.value()[0].AsString();
    // require caches; a second require does not ask again.
    ASSERT_TRUE(env.DoString("require 'ui.login.view'").ok());
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "ui.login.view"), 1);

    // Not answered: the remaining searchers report it.
    auto missing = env.DoString("return pcall(require, 'emmy_core')");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value()[0].Truthy());
    EXPECT_NE(missing.value()[1].AsString().find("module 'emmy_core' not found"), std::string::npos);
    // A loader failure propagates to require.
    auto failed = env.DoString("return pcall(require, 'broken.module')");
    EXPECT_NE(failed.value()[1].AsString().find("content missing"), std::string::npos);
}

TEST(LuaEnvLifetime, ReferencesOutlivingTheEnvironmentAreHarmless) {
    // These are declared outside the inner block on purpose: the environment is destroyed at the
    // end of that block while all six still refer to it.
    LuaFunction fn;
    LuaTable table;
    LuaValue value;
    LuaValue sameTable;
    LuaValue function;
    std::function<int(int)> callback;
    {
        LuaEnv env;
        auto r = env.DoString("kept = {a = 1}; return function(x) return x + 1 end, kept");
        ASSERT_TRUE(r.ok());
        fn = r.value()[0].AsFunction();
        table = r.value()[1].AsTable();
        value = r.value()[1];
        // A second DoString creates a separate reference to the same table, so the comparison
        // below tests the identity of the Lua object and not of the handle.
        sameTable = env.DoString("return kept").value()[0];
        function = r.value()[0];
        EXPECT_TRUE(value == sameTable);  // two references of one table are equal
        EXPECT_FALSE(value == function);
        // The std::function made here is as exposed to the environment's end as the reference it
        // comes from, and has no result object through which to report it.
        callback = fn.As<int(int)>();
        EXPECT_EQ(fn.Call<int>(1).value_or(0), 2);
        EXPECT_EQ(table.Get<int>("a").value_or(0), 1);
    }
    // Nothing has reset fn; it turned invalid because its environment was destroyed.
    EXPECT_FALSE(fn.valid());
    auto call = fn.Call<int>(1);
    ASSERT_FALSE(call.ok());
    EXPECT_NE(call.error().find("disposed"), std::string::npos);
    EXPECT_FALSE(table.Get<int>("a").ok());
    EXPECT_FALSE(table.Set("a", 2).ok());
    // Length returns a plain number and can't report a failure, so a dead table counts as empty.
    EXPECT_EQ(table.Length(), 0u);
    // A live environment would return 6 here. After disposal the plain int signature leaves no
    // room for an error, and the call yields 0.
    EXPECT_EQ(callback(5), 0);
    // Once the environment is gone, references keep their identity without touching it.
    EXPECT_TRUE(value == sameTable);
    EXPECT_FALSE(value == function);
    // Dropping them now touches nothing (ASan would see a use after free).
    fn.reset();
    table.reset();
    value = LuaValue();
    sameTable = LuaValue();
    function = LuaValue();
    callback = nullptr;
}

TEST(LuaEnvLifetime, DisposeFromInsideACallClosesAfterIt) {
    engine::LogCapture log;
    auto env = std::make_unique<LuaEnv>();
    LuaEnv* raw = env.get();
    // The script calls this while DoString is still running on the same Lua state, so closing the
    // state at once would pull it from under the running chunk.
    env->Namespace("Host").Function("Shutdown", [raw] { raw->Dispose(); });
    ASSERT_TRUE(env->DoString("function Later() return 1 end").ok());
    LuaFunction later = env->GetGlobal<LuaFunction>("Later").value();
    // The loop after Host.Shutdown() is there to keep the interpreter working once disposal has
    // been requested. The result must still be ok, since closing has to wait until the outermost
    // call has returned.
    auto r = env->DoString("Host.Shutdown() local x = 0 for i = 1, 10 do x = x + i end return x");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(env->IsDisposed());
    // The reference was obtained before the shutdown, so it shows that existing handles fail
    // cleanly, while the next line shows the same for new calls on the environment.
    EXPECT_FALSE(later.Call<int>().ok());
    EXPECT_FALSE(env->DoString("return 1").ok());
    // Destroys an environment that has already been disposed, so the destructor must cope with the
    // state being closed.
    env.reset();
}

TEST(LuaEnvLifetime, DestroyingTheEnvironmentFromInsideACall) {
    auto env = std::make_unique<LuaEnv>();
    // This goes further than Dispose: the LuaEnv object itself is destroyed while run.Call below
    // is still on the native stack. The lambda captures the unique_ptr by reference so that it can
    // reset it.
    env->Namespace("Host").Function("Destroy", [&env] { env.reset(); });
    LuaFunction run = env->DoString("return function() Host.Destroy() return 7 end").value()[0].AsFunction();
    auto r = run.Call<int>();
    EXPECT_TRUE(r.ok());
    // A null pointer proves that the script really reached Host.Destroy(), which the ok result
    // alone would not.
    EXPECT_EQ(env, nullptr);
}

TEST(LuaEnvLifetime, TickStepsTheCollector) {
    LuaEnv env;
    env.SetGcStep(64);
    // A cycle already under way when the garbage is made would end without it: start from a finished one.
    ASSERT_TRUE(env.DoString("collectgarbage() collectgarbage('stop') for i = 1, 20000 do local t = {i} end "
                             "collectgarbage('restart')")
                    .ok());
    // Measured while the 20000 small tables are still uncollected, because the collector was
    // stopped during the loop that made them.
    size_t before = env.MemoryBytes();
    bool finished = false;
    // Tick's return value is taken as the sign that a collection cycle has finished. The limit of
    // 1000 makes the test fail, instead of hang, if that never happens.
    for (int i = 0; i < 1000 && !finished; ++i) finished = env.Tick();
    EXPECT_TRUE(finished);
    EXPECT_LT(env.MemoryBytes(), before);
}

TEST(LuaEnvBinders, RunAtCreationAndFailuresAreContained) {
    engine::LogCapture log;
    std::vector<std::string> order;
    LuaEnv env({[&](LuaEnv& e) {
                    order.push_back("first");
                    e.Namespace("A").Constant("x", 1);
                },
                [&](LuaEnv&) {
                    order.push_back("second");
                    // The exception must stay inside this one binder: its text goes to the log,
                    // the constructor completes and the third binder still runs.
                    throw std::runtime_error("binder bug");
                },
                [&](LuaEnv& e) {
                    order.push_back("third");
                    e.Namespace("B").Constant("y", 2);
                }});
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(log.Contains("binder bug"));
    // 1 + 2 gives 3 only if the registrations made before and after the throwing binder both took
    // effect.
    EXPECT_EQ(env.DoString("return A.x + B.y").value()[0], 3);
    // A path through a non-table is refused with a log line, not a crash.
    env.Namespace("A.x").Constant("z", 1);
    // A.x is the number 1 set by the first binder, so no namespace can be opened beneath it. The
    // chained Constant call still has to be harmless.
    EXPECT_TRUE(log.Contains("'x' is a number, not a table"));
}

TEST(LuaEnvTables, GetSetHonourMetamethodsAndAreProtected) {
    engine::LogCapture log;
    LuaEnv env;
    // 'plain' is an ordinary table. 'proxy' stays empty, so reading a key goes to __index, which
    // appends '!', and writing a new key goes to __newindex, which raises.
    auto r = env.DoString(R"(
        local plain = {n = 1}
        local proxy = setmetatable({}, {__index = function(_, k) return k .. '!' end,
                                        __newindex = function(_, k) error('read-only ' .. k) end})
        return plain, proxy)");
    ASSERT_TRUE(r.ok());
    LuaTable plain = r.value()[0].AsTable();
    LuaTable proxy = r.value()[1].AsTable();
    EXPECT_EQ(plain.Get<int>("n").value_or(0), 1);
    ASSERT_TRUE(plain.Set("list", std::vector<int>{1, 2, 3}).ok());
    EXPECT_EQ(plain.Get<std::vector<int>>("list").value_or({}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(plain.GetOr<int>("missing", 9), 9);
    EXPECT_EQ(proxy.Get<std::string>("key").value_or(""), "key!");
    // Set honours __newindex, so the script error raised there comes back as a failed result and
    // doesn't escape into native code.
    auto failed = proxy.Set("k", 1);
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().find("read-only k"), std::string::npos);
    // The raw variants bypass the metatable: this stores the key in the proxy itself, where Set
    // was refused a moment ago, and RawGet then finds it.
    EXPECT_TRUE(proxy.RawSet("k", 1).ok());
    EXPECT_EQ(proxy.RawGet<int>("k").value_or(0), 1);
    // An invalid key is a failure, not a Lua panic.
    EXPECT_FALSE(plain.RawSet(LuaValue(), 1).ok());
    int count = 0;
    plain.ForEach([&](const LuaValue&, const LuaValue&) { ++count; });
    // The two entries are 'n' and 'list'. The refused nil key has left nothing behind.
    EXPECT_EQ(count, 2);
}

}  // namespace

namespace {
using namespace Framework::Lua;

// A script finalizer that fails must not unwind through native code (or panic
// outside a protected call): it is reported and collection goes on.
TEST(LuaEnvSafety, FailingScriptFinalizersAreContained) {
    engine::LogCapture log;
    LuaEnv env;
    // Turning the returned strings into a Lua table allocates Lua memory, which gives the
    // collector a chance to run finalizers in the middle of a native conversion.
    env.Namespace("Native").Function("Make", [](int n) { return std::vector<std::string>(static_cast<size_t>(n), "xxxxxxxxxxxxxxxxxxxxxxxx"); });
    // Each finalizer increments the counter before it raises, so 'finalized' also counts the ones
    // that fail.
    ASSERT_TRUE(env.DoString(R"(
        finalized = 0
        function Litter(n)
            for i = 1, n do setmetatable({}, {__gc = function() finalized = finalized + 1 error('gc boom') end}) end
        end
        Litter(200))").ok());
    // Collections now happen inside native conversions and in the ticks.
    auto r = env.DoString("local total = 0 for i = 1, 50 do total = total + #Native.Make(200) end Litter(200) return total");
    ASSERT_TRUE(r.ok()) << r.error();
    // 50 calls returning 200 strings each make 10000, so no conversion was cut short by a failing
    // finalizer.
    EXPECT_EQ(r.value()[0], 10000);
    for (int i = 0; i < 2000; ++i) env.Tick();
    env.FullGc();
    // Litter ran twice with 200 objects, and the full collection picks up whatever the ticks have
    // left, so at least 400 finalizers must have started.
    EXPECT_GE(env.GetGlobal<int>("finalized").value_or(0), 400);
    EXPECT_TRUE(log.Contains("error in __gc metamethod"));
    EXPECT_TRUE(log.Contains("gc boom"));
    EXPECT_TRUE(env.DoString("return 1").ok());
}

// No script can install a finalizer that Lua would call unprotected: debug.setmetatable
// is gone (the script sees a Lua error), a finalizer swapped in after setmetatable is
// still run through the guard, and the finalizer of a native object cannot be changed.
// Collections then happen inside native calls; under AddressSanitizer nothing leaks.
TEST(LuaEnvSafety, NoScriptFinalizerUnwindsPastNativeCode) {
    engine::LogCapture log;
    // Lives outside the block because Native.Finalized captures it by reference and is still
    // called while the environment closes.
    int finalized = 0;
    {
        LuaEnv env({&fixtures::BindFixtures});
        env.Namespace("Native")
            .Function("Make", [](int n) { return std::vector<std::string>(static_cast<size_t>(n), "xxxxxxxxxxxxxxxxxxxxxxxx"); })
            .Function("Finalized", [&finalized] { ++finalized; });
        // mt.__gc is looked up when an object is finalized, not when it is marked. Objects
        // collected before the swap therefore call Native.Finalized, and later ones call error and
        // have to be contained by the guard. The rest of the script checks that a native class
        // hides its __gc and rejects a new one, then allocates through Native.Make so that
        // collections fall inside native calls.
        auto r = env.DoString(R"(
            local ok, err = pcall(function() debug.setmetatable({}, {__gc = error}) end)
            assert(not ok and err:find("setmetatable"), "debug.setmetatable is absent: " .. tostring(err))

            local mt = {__gc = function() Native.Finalized() end}
            for i = 1, 300 do setmetatable({}, mt) end
            assert(getmetatable(setmetatable({}, mt)).__gc == mt.__gc, "the script's metatable as it set it")
            mt.__gc = error                                    -- swapped after the objects were marked

            local v = Common.Math.Vec2(1, 2)
            local vmt = getmetatable(v)
            assert(vmt == getmetatable(Common.Math.Vec2(3, 4)), "one metatable per class")
            assert(vmt.__gc == nil and vmt.__index ~= nil)
            for _, target in ipairs({vmt, getmetatable(io.stdout)}) do
                local changed = pcall(function() target.__gc = error end)
                assert(not changed, "a native finalizer cannot be changed")
            end
            local total = 0
            for i = 1, 50 do total = total + #Native.Make(200) end
            return total
        )");
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value()[0], 10000);
        for (int i = 0; i < 2000; ++i) env.Tick();
        env.FullGc();
        EXPECT_TRUE(log.Contains("error in __gc metamethod"));
        EXPECT_TRUE(env.DoString("return 1").ok());
        // Finalizers still pending when the environment closes run then, protected too.
        ASSERT_TRUE(env.DoString("keep = setmetatable({}, {__gc = function() Native.Finalized() end})").ok());
        // 'keep' is a global, so its object stays reachable and can't be finalized before the
        // environment closes. The older objects now use error as their finalizer and no longer add
        // to the count, so Dispose raises it by exactly one.
        const int before = finalized;
        env.Dispose();
        EXPECT_EQ(finalized, before + 1);
    }
    EXPECT_GE(finalized, 1);
}

}  // namespace

namespace {
using namespace Framework::Lua;

// Native code reached from inside a coroutine can call back into Lua and hand
// out objects; the coroutine resumes and yields normally afterwards.
TEST(LuaEnvCalls, NativeCallbacksFromInsideCoroutines) {
    LuaEnv env({&fixtures::BindFixtures});
    fixtures::Widget w;
    ASSERT_TRUE(env.SetGlobal("w", &w).ok());
    // The first co() runs Apply on 3, doubles it and yields 6. The second resumes with a = 6,
    // checks that w is still the same object after another native callback, sets it to 7 and
    // returns that. If the handles differed, 'same and w:Get()' would return false instead.
    auto r = env.DoString(R"(
        local co = coroutine.wrap(function()
            local a = Game.Calc.Apply(function(v) return v * 2 end, 3)
            coroutine.yield(a)
            local same = (w == select(1, Game.Calc.Apply(function(v) return v end, 1) and w))
            w:Set(a + 1)
            return same and w:Get()
        end)
        return co(), co())");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value()[0], 6);
    EXPECT_EQ(r.value()[1], 7);
    // Read directly from the native object, which shows that the coroutine changed the widget
    // itself and not a copy.
    EXPECT_EQ(w.value, 7);
}

}  // namespace
