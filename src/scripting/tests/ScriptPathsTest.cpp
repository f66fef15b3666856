// The path rule scripts follow, and the standard libraries as scripts have them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scripting/LuaEnv.h"
#include "scripting/ScriptPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace Framework::Lua;

// A device's folders below a temporary one, and a folder beside them that is not
// the application's.
struct Folders {
    Folders() {
        for (const fs::path& dir : {persistent, cache, streaming, outside}) fs::create_directories(dir);
    }
    base::testing::TempDir tmp;
    const fs::path root = fs::canonical(tmp.path());
    const fs::path persistent = root / "data/PersistentData";
    const fs::path cache = root / "data/Cache";
    const fs::path streaming = root / "data/StreamingAssets";
    const fs::path outside = root / "outside";

    ScriptRoots Roots() const { return {persistent.string(), cache.string(), streaming.string()}; }
    engine::EngineOptions Options() const {
        engine::EngineOptions options;
        options.persistentDataPath = persistent;
        options.temporaryCachePath = cache;
        options.streamingAssetsPath = streaming;
        options.loadSettingsFiles = false;
        return options;
    }
};

TEST(ScriptPaths, TheRuleTable) {
    Folders f;
    fs::create_directory_symlink(f.outside, f.persistent / "out");
    fs::create_directory_symlink(f.cache, f.persistent / "to-cache");
    fs::create_directory_symlink(f.streaming, f.persistent / "to-streaming");
    const std::string P = f.persistent.string(), C = f.cache.string(), S = f.streaming.string();
    const std::string O = f.outside.string();
    const auto R = PathAccess::Read, W = PathAccess::Write;
    struct Case {
        std::string path;
        PathAccess access;
        bool allowed;
        std::string used;  // the path the operation gets, when allowed
    } cases[] = {
        {"saves/slot1.txt", W, true, P + "/saves/slot1.txt"},  // relative: from the persistent-data folder
        {"", R, true, ""},                                      // no path stays no path
        {P + "/a/../b.txt", W, true, P + "/a/../b.txt"},        // the path as given, for the system to resolve
        {C + "/tmp.bin", W, true, C + "/tmp.bin"},
        {S + "/aa/catalog.json", R, true, S + "/aa/catalog.json"},
        {S + "/aa/catalog.json", W, false, ""},                 // streaming assets are read only
        {"to-streaming/aa/new.txt", W, false, ""},              // ... also through a link
        {"to-cache/x.txt", W, true, P + "/to-cache/x.txt"},      // a link between the roots
        {P, W, true, P},                                        // a root itself
        {O + "/canary.txt", R, false, ""},
        {"../../outside/canary.txt", R, false, ""},
        {"saves/../../../outside", W, false, ""},
        {"out/canary.txt", R, false, ""},                       // a link inside that leads outside
        {"out/../x", W, false, ""},                             // ".." from where the link leads
        {std::string("ok.txt\0../../x", 14), R, false, ""},     // a NUL byte
        {"/", W, false, ""},
    };
    for (const Case& c : cases) {
        auto r = ResolveScriptPath(c.path, c.access, f.Roots());
        EXPECT_EQ(r.ok(), c.allowed) << PathForLog(c.path) << (r ? "" : ": " + r.error());
        if (r && c.allowed) {
            EXPECT_EQ(r.value(), c.used) << PathForLog(c.path);
        }
    }
    // Without an application there is nowhere a script may go.
    EXPECT_FALSE(ResolveScriptPath("a.txt", R, ScriptRoots{}).ok());
    EXPECT_FALSE(ResolveScriptPath(P + "/a.txt", R, ScriptRoots{}).ok());
}

TEST(ScriptPaths, ARefusalLogsOneLineNamingTheOperationAndThePath) {
    Folders f;
    engine::Engine engine(f.Options());
    engine::LogCapture log;
    EXPECT_FALSE(ScriptPath("FileHelper.SafeClearDir", "/", PathAccess::Write).ok());
    EXPECT_EQ(log.Count("refused!"), 1u);
    EXPECT_TRUE(log.Contains("FileHelper.SafeClearDir refused! path = / with err = outside the application's folders"));
    EXPECT_FALSE(ScriptPath("io.open", std::string("a\0b", 3), PathAccess::Read).ok());
    EXPECT_TRUE(log.Contains("io.open refused! path = a\\x00b with err = the path holds a NUL byte"));
    EXPECT_TRUE(ScriptPath("io.open", "fine.txt", PathAccess::Write).ok());
    EXPECT_EQ(log.Count("refused!"), 2u);
}

// What the standard libraries hold for content scripts, and for a developer.
TEST(ScriptLibraries, RemovedFunctionsAreAbsentAndDeveloperModeRestoresThem) {
    const char* removed[] = {"os.execute", "os.exit",         "io.popen",      "package.loadlib",
                             "debug.setmetatable", "debug.getupvalue", "debug.sethook", "debug.getregistry",
                             "debug.getlocal",     "debug.upvaluejoin", "debug.debug"};
    const char* kept[] = {"debug.traceback", "debug.getinfo", "io.open", "io.lines", "os.remove", "os.rename",
                          "os.tmpname",      "os.time",       "os.clock", "dofile",  "loadfile",  "require",
                          "package.searchpath", "io.write",   "string.format"};
    auto has = [](LuaEnv& env, const char* name) {
        auto r = env.DoString(std::string("return ") + name + " ~= nil");
        return r.ok() && r.value()[0].Truthy();
    };
    auto searchers = [](LuaEnv& env) { return env.DoString("return #package.searchers").value()[0].AsInteger(); };

    LuaEnv sandboxed;
    EXPECT_FALSE(sandboxed.developerMode());
    for (const char* name : removed) EXPECT_FALSE(has(sandboxed, name)) << name;
    for (const char* name : kept) EXPECT_TRUE(has(sandboxed, name)) << name;
    EXPECT_TRUE(sandboxed.DoString("return require('debug') == debug and debug.getmetatable == nil").value()[0].Truthy());
    EXPECT_EQ(searchers(sandboxed), 3);  // preload, native loaders, Lua files: no C or all-in-one searcher

    // The developer setting and the option give the full libraries and the native searchers.
    Folders f;
    engine::Engine engine(f.Options());
    engine.settings().Set("lua.developer_mode", "true");
    LuaEnv fromSetting;
    LuaEnvOptions options;
    options.developerMode = true;
    LuaEnv fromOption(std::move(options));
    for (LuaEnv* env : {&fromSetting, &fromOption}) {
        EXPECT_TRUE(env->developerMode());
        for (const char* name : removed) EXPECT_TRUE(has(*env, name)) << name;
        EXPECT_EQ(searchers(*env), 5);
        // A debugger's native module is looked for on package.cpath.
        auto r = env->DoString("local ok, err = pcall(require, 'emmy_core') return err");
        EXPECT_NE(r.value()[0].AsString().find(".so'"), std::string::npos) << r.value()[0].AsString();
    }
    engine.settings().Set("lua.developer_mode", "false");
    LuaEnv off;
    EXPECT_FALSE(off.developerMode());
    EXPECT_FALSE(has(off, "io.popen"));
}

// Inside the application's folders the file functions behave as Lua's own.
// Settings (keys, access codes) can come from STOREY_* variables: scripts never read them.
TEST(ScriptLibraries, GetenvHidesTheApplicationsSettings) {
    ::setenv("STOREY_TEST_SECRET", "s3cret", 1);
    ::setenv("STOREYTEST_OTHER", "visible", 1);
    LuaEnv env;
    auto r = env.DoString("return os.getenv('STOREY_TEST_SECRET'), os.getenv('STOREYTEST_OTHER'), os.getenv('STOREY_NO_SUCH')");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value()[0].IsNil());
    EXPECT_EQ(r.value()[1].AsString(), "visible");
    EXPECT_TRUE(r.value()[2].IsNil());
    EXPECT_FALSE(env.DoString("return os.getenv()").ok());  // a name is required, as before
    ::unsetenv("STOREY_TEST_SECRET");
    ::unsetenv("STOREYTEST_OTHER");
}

TEST(ScriptLibraries, FileFunctionsInsideTheFoldersWorkAsBefore) {
    Folders f;
    engine::Engine engine(f.Options());
    engine::LogCapture log;
    LuaEnv env;
    ASSERT_TRUE(env.SetGlobal("PERSISTENT", f.persistent.string()).ok());
    ASSERT_TRUE(env.SetGlobal("CACHE", f.cache.string()).ok());
    ASSERT_TRUE(env.SetGlobal("STREAMING", f.streaming.string()).ok());
    {
        std::ofstream shipped(f.streaming / "shipped.lua");
        shipped << "return 'shipped'";
    }
    auto r = env.DoString(R"(
        local f = assert(io.open("notes.txt", "w"))             -- relative: the persistent-data folder
        f:write("one\ntwo\n") f:close()
        assert(io.open(PERSISTENT .. "/notes.txt"):read("a") == "one\ntwo\n")
        local lines = {}
        for line in io.lines("notes.txt") do lines[#lines + 1] = line end
        assert(#lines == 2 and lines[2] == "two")
        io.output("out.txt") io.write("x") io.close() io.output(io.stdout)
        io.input(CACHE .. "/../PersistentData/out.txt") assert(io.read("a") == "x") io.close() io.input(io.stdin)
        assert(os.rename("notes.txt", CACHE .. "/moved.txt") == true)
        assert(os.remove(CACHE .. "/moved.txt") == true)
        local missing, msg = os.remove("never.txt")
        assert(missing == nil and msg:find("No such file"), "a system failure is reported as before")
        local name = os.tmpname()
        assert(name:sub(1, #CACHE + 1) == CACHE .. "/", name)
        assert(io.open(name) ~= nil and os.remove(name))
        local mod = assert(io.open("mod.lua", "w")) mod:write("return ... or 'mod'") mod:close()
        assert(loadfile("mod.lua")() == "mod" and dofile(PERSISTENT .. "/mod.lua") == "mod")
        assert(loadfile(STREAMING .. "/shipped.lua")() == "shipped", "streaming assets are readable")
        package.path = "?.lua;" .. package.path
        assert(package.searchpath("mod", package.path) == PERSISTENT .. "/mod.lua")
        assert(require("mod") == "mod")
        return true
    )");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(log.Contains("refused!")) << log.Lines().front();

    // A refusal answers as the function answers a failure, with one line in the log.
    auto refused = env.DoString("return io.open(STREAMING .. '/shipped.lua', 'a')");
    ASSERT_TRUE(refused.ok());
    EXPECT_TRUE(refused.value()[0].IsNil());
    EXPECT_NE(refused.value()[1].AsString().find("refused (the streaming-assets folder is read only)"), std::string::npos);
    EXPECT_EQ(refused.value()[2], 13);
    EXPECT_EQ(log.Count("io.open refused!"), 1u);
}

// The example of docs/lua-api.md, "What scripts have".
TEST(ScriptLibraries, TheDocumentedExampleRuns) {
    Folders f;
    engine::Engine engine(f.Options());
    engine::LogCapture log;
    LuaEnv env;
    auto r = env.DoString(R"lua(
        local f = io.open("slot1.txt", "w")               -- <persistent data>/slot1.txt
        f:write("level = 3\n") f:close()
        for line in io.lines("slot1.txt") do print(line) end
        assert(io.open("../../elsewhere.txt") == nil)      -- refused: nil, "...: refused (...)", 13
    )lua");
    EXPECT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(log.Count("io.open refused!"), 1u);
    EXPECT_TRUE(std::filesystem::exists(f.persistent / "slot1.txt"));
}

}  // namespace
