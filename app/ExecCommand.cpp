// storey exec FILE.lua [ARGS...]: runs a Lua file inside the initialised
// framework (engine, singletons, every module's classes, the script modules),
// without the launcher.
//
// The file runs as a routine in the Lua host's environment: Storey.Step(n)
// lets n frames pass, Storey.Wait(seconds) lets simulated time pass, and
// Storey.WaitUntil(fn [, timeout]) steps frames until fn() is true, so a
// script can start an operation and wait for its callback. `arg` and `...`
// carry ARGS. The script has what content scripts have (docs/lua-api.md); with
// --developer, the full standard libraries and native modules. Exit code: 0 when the file returns normally (or returns true),
// 1 when it returns false or raises an error (message and traceback on
// stderr); a script that quits the application (Engine.Application.Quit(n))
// exits with n.
//
// With --content GAME (a game's source folder, as `storey pack` takes it) the game
// is packed as the application's built-in content and the content package runs
// over it, with the resource manager's pump in every frame: the script can load
// content by address (ResManager, LocalizationManager's text tables, ...).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "AudioOut.h"
#include "Commands.h"
#include "Framework.h"
#include "base/Files.h"
#include "base/Paths.h"
#include "content/EngineIntegration.h"
#include "content/Package.h"
#include "content/build/ContentBuilder.h"
#include "resources/ResManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "scene/camera/ScenePicture.h"
#include "lua/LuaManager.h"
#include "lua/ScriptContent.h"
#include "scripting/LuaBridge.h"

namespace storey_app {

namespace {

namespace fs = std::filesystem;
using ::Framework::Lua::LuaEnv;
using ::Framework::Lua::LuaFunction;
using ::Framework::Lua::LuaRef;
using ::Framework::Lua::LuaTable;
using ::Framework::Lua::LuaValue;

constexpr float kFrameSeconds = 1.0f / 60.0f;

// The waits, written in Lua over coroutine.yield: the exec routine reads what
// was yielded ("step", n), ("wait", seconds) or ("poll") and resumes the script
// when that has passed. Arguments: the Storey table, the script's coroutine.
constexpr const char* kStoreyPrelude = R"lua(
local Storey, thread = ...
local yield, running = coroutine.yield, coroutine.running
local function check(name)
    if running() ~= thread then
        error("Storey." .. name .. " can only be called from the exec script itself, not from a callback or another coroutine", 3)
    end
end
function Storey.Step(frames)
    check("Step")
    frames = math.tointeger(frames or 1)
    if not frames or frames < 1 then error("Storey.Step: the number of frames must be a positive integer", 2) end
    yield("step", frames)
end
function Storey.Wait(seconds)
    check("Wait")
    if type(seconds) ~= "number" or seconds < 0 then error("Storey.Wait: seconds must be a number >= 0", 2) end
    yield("wait", seconds)
end
function Storey.WaitUntil(predicate, timeout)
    check("WaitUntil")
    timeout = timeout or 10
    local deadline = Storey.RealTime() + timeout
    while not predicate() do
        if Storey.RealTime() > deadline then return false end
        yield("poll")
    end
    return true
end
)lua";

// What the script can see of the run, and what it asked to record.
struct ExecState {
    engine::LogCapture log;
    std::shared_ptr<::Framework::Lua::ScriptContent> content;
    std::vector<std::string> tracked;
    std::vector<float> progress;
    bool polling = false;  // waiting on real-time work: give it a moment per frame
    bool finished = false;
    int exitCode = 0;
};

double RealTime() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `relative` inside the persistent data folder, its folders made, written by `save`:
// the file's full path, or nil and the reason.
std::tuple<std::optional<std::string>, std::optional<std::string>> WritePicture(
    std::string_view relative, const std::function<base::Status(const fs::path&)>& save) {
    auto file = base::JoinInside(engine::Application::persistentDataPath(), relative);
    if (!file) return {std::nullopt, file.error()};
    std::error_code ec;
    fs::create_directories(file->parent_path(), ec);
    if (base::Status saved = save(*file); !saved) return {std::nullopt, saved.error()};
    return {file->string(), std::nullopt};
}

void BindStorey(LuaEnv& env, ExecState& state) {
    env.Namespace("Storey")
        .Function("RealTime", &RealTime)
        .Function("Frame", [] { return engine::Time::frameCount(); })
        .Function("LogContains", [&state](std::string_view part) { return state.log.Contains(part); })
        .Function("LogCount", [&state](std::string_view part) { return state.log.Count(part); })
        .Function("LogLines", [&state] { return state.log.Lines(); })
        .Function("ClearLog", [&state] { state.log.Clear(); })
        // Script content for the host from memory ({address = text}) and/or a folder; the
        // map load completes after `asyncFrames` frames.
        .Function("UseScripts",
                  [&state](std::optional<std::map<std::string, std::string>> texts,
                           std::optional<std::string> folder, std::optional<int> asyncFrames) {
                      state.content = std::make_shared<::Framework::Lua::ScriptContent>();
                      if (folder) state.content->SetRoot(*folder);
                      for (auto& [address, text] : texts.value_or(std::map<std::string, std::string>{}))
                          state.content->Set(address, text);
                      state.content->SetAsyncFrames(asyncFrames.value_or(0));
                      state.content->Install(LuaManager::Services());
                  })
        .Function(
            "ScriptRequests",
            [&state] { return state.content ? state.content->SyncRequests() : std::vector<std::string>{}; })
        .Function("HeldScripts", [&state] { return state.content ? state.content->HeldTotal() : 0; })
        // Records the start-up reports and the launcher bar instead of sending them on.
        .Function("RecordStartup",
                  [&state] {
                      auto& services = LuaManager::Services();
                      services.Track = [&state](const std::string& event, const std::string& properties) {
                          state.tracked.push_back(event + " " + properties);
                      };
                      services.SetLauncherProgress = [&state](float percent) {
                          state.progress.push_back(percent);
                      };
                  })
        .Function("SimulatePause", [](bool paused) { engine::Application::SimulatePause(paused); })
        // A finger on the screen for the next frame: Storey.Touch(0, Engine.TouchPhase.Began, Engine.Vector2(x, y)).
        .Function("Touch", [](int fingerId, engine::TouchPhase phase, engine::Vector2 position) {
            engine::InputInjector::Touch(fingerId, phase, position);
        })
        // Keys, mouse buttons (0 left, 1 right, 2 middle), the mouse pointer and axis
        // values ("Mouse X", "Mouse ScrollWheel", ...) for the next frame, as a player gives them.
        .Function("Key",
                  [](engine::KeyCode key, bool down) {
                      down ? engine::InputInjector::PressKey(key) : engine::InputInjector::ReleaseKey(key);
                  })
        .Function("MouseButton",
                  [](int button, bool down) {
                      down ? engine::InputInjector::PressMouse(button) : engine::InputInjector::ReleaseMouse(button);
                  })
        .Function("MoveMouse", [](engine::Vector2 position) { engine::InputInjector::MoveMouse(position); })
        .Function("Axis", [](std::string_view name, float value) { engine::InputInjector::SetAxis(name, value); })
        // Lays a file into the streaming assets, as the application package would ship
        // it (scripts themselves may only read there).
        .Function("WriteStreamingAsset",
                  [](std::string_view relative, std::string_view bytes) -> std::tuple<bool, std::optional<std::string>> {
                      auto file = base::JoinInside(engine::Application::streamingAssetsPath(), relative);
                      if (!file) return {false, file.error()};
                      std::error_code ec;
                      fs::create_directories(file->parent_path(), ec);
                      if (auto written = base::WriteFileAtomic(*file, bytes); !written) return {false, written.error()};
                      return {true, std::nullopt};
                  })
        // Pictures of the frame for a person to look at: the UI over what the main camera
        // sees, or the top-down map; written inside the persistent data folder.
        .Function("Snapshot",
                  [](std::string_view relative) { return WritePicture(relative, &Game::Camera::SaveScreenSnapshot); })
        .Function("Map",
                  [](std::string_view relative) {
                      return WritePicture(relative,
                                          [](const fs::path& file) { return Game::Camera::SaveSceneMap(file); });
                  })
        .Function("Tracked", [&state] { return state.tracked; })
        .Function("Progress", [&state] { return state.progress; });
}

// ---- require of the files beside the script ----
// The exec script's own folder is the developer's, not content: its files are read
// natively, outside the path rule that scripts follow.

struct FoundFile {
    bool ok = false;
    size_t size = 0;
    char path[4096];
};

// "<dir>/a/b.lua" or "<dir>/a/b/init.lua" for the module a.b.
void FindBeside(FoundFile& out, std::string_view dir, std::string_view module) noexcept {
    try {
        std::string rel(module);
        std::replace(rel.begin(), rel.end(), '.', '/');
        while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
        for (const char* suffix : {".lua", "/init.lua"}) {
            auto file = base::JoinInside(fs::path(dir), rel + suffix);
            std::error_code ec;
            if (!file || !fs::is_regular_file(*file, ec)) continue;
            const std::string text = file->generic_string();
            if (text.size() >= sizeof out.path) continue;
            std::memcpy(out.path, text.data(), text.size());
            out.size = text.size();
            out.ok = true;
            return;
        }
    } catch (...) {
    }
}

// A searcher of package.searchers. Upvalue 1: the script's folder.
int BesideSearcher(lua_State* L) {
    size_t moduleSize = 0, dirSize = 0;
    const char* module = luaL_checklstring(L, 1, &moduleSize);
    const char* dir = lua_tolstring(L, lua_upvalueindex(1), &dirSize);
    FoundFile found;
    FindBeside(found, std::string_view(dir, dirSize), std::string_view(module, moduleSize));
    if (!found.ok) {
        lua_pushliteral(L, "\n\tno file beside the exec script");
        return 1;
    }
    lua_pushlstring(L, found.path, found.size);
    if (luaL_loadfilex(L, lua_tostring(L, -1), "t") != LUA_OK) return lua_error(L);
    lua_insert(L, -2);
    return 2;
}

// Puts BesideSearcher for the folder (argument 1) second in package.searchers.
int InstallBesideSearcher(lua_State* L) {
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "insert");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_remove(L, -2);
    lua_pushinteger(L, 2);
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, &BesideSearcher, 1);
    lua_call(L, 3, 0);
    return 0;
}

// Runs the script's coroutine across frames.
engine::Routine RunScript(LuaEnv& env, LuaRef threadRef, int nargs, std::string name, ExecState& state) {
    // The script starts inside the first frame, as a routine started in a frame
    // would: what it destroys before its first Step is gone after that Step.
    co_await engine::NextFrame();
    while (true) {
        lua_State* L = threadRef.state();
        if (!L) {
            std::fprintf(stderr, "storey exec: %s: the Lua environment was disposed while the script ran\n",
                         name.c_str());
            state.exitCode = 1;
            break;
        }
        threadRef.Push(L);
        lua_State* co = lua_tothread(L, -1);
        lua_pop(L, 1);
        int status = LUA_OK;
        {
            ::Framework::Lua::CallScope scope(env.context());
            status = lua_resume(co, L, nargs);
        }
        nargs = 0;
        if (!threadRef.valid()) continue;  // reported at the top
        if (status == LUA_YIELD) {
            const std::string kind = lua_type(co, 1) == LUA_TSTRING ? lua_tostring(co, 1) : "";
            const double amount = lua_isnumber(co, 2) ? lua_tonumber(co, 2) : 0;
            lua_settop(co, 0);
            if (kind == "step") {
                co_await engine::WaitForFrames(static_cast<uint64_t>(amount));
            } else if (kind == "wait" && amount > 0) {
                co_await engine::WaitForSeconds(amount);
            } else if (kind == "poll") {
                state.polling = true;
                co_await engine::NextFrame();
                state.polling = false;
            } else {
                co_await engine::NextFrame();  // a bare coroutine.yield() gives one frame
            }
            continue;
        }
        if (status == LUA_OK) {
            const bool returnedFalse = lua_gettop(co) >= 1 && lua_isboolean(co, 1) && !lua_toboolean(co, 1);
            state.exitCode = returnedFalse ? 1 : 0;
            if (returnedFalse) std::fprintf(stderr, "storey exec: %s returned false\n", name.c_str());
        } else {
            const char* message = lua_tostring(co, -1);
            luaL_traceback(L, co, message ? message : "(error object is not a string)", 0);
            std::fprintf(stderr, "storey exec: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
            state.exitCode = 1;
        }
        lua_settop(co, 0);
        break;
    }
    state.finished = true;
}

struct ExecOptions {
    std::string file;
    std::string data;
    std::string content;
    bool developer = false;
    std::string audioOut;
    std::vector<std::string> args;
};

// The content package over a game's packed content, and the resource manager's
// pump in the frame. It outlives the framework: the resource manager's records,
// released when the framework goes, refer to the package.
struct ExecContent {
    engine::FrameHook pump;
    std::unique_ptr<content::Package> package;
};

// Packs `game` into the streaming assets and starts the content package over it.
base::Status StartContent(const fs::path& game, engine::Engine& engine, ExecContent& content) {
    const fs::path streaming = engine::Application::streamingAssetsPath();
    const fs::path packed = fs::path(engine::Application::temporaryCachePath()) / "exec-content";
    auto built = content::build::BuildContent(game, packed);
    if (!built) return base::Fail("cannot pack " + game.string() + ": " + built.error());
    std::error_code ec;
    fs::remove_all(streaming / "aa", ec);
    fs::create_directories(streaming, ec);
    fs::copy(packed / "aa", streaming / "aa", fs::copy_options::recursive, ec);
    if (ec) return base::Fail("cannot install the packed content in " + streaming.string() + ": " + ec.message());
    content.package = std::make_unique<content::Package>(content::PackageOptionsFromEngine());
    auto init = content.package->InitializeAsync();
    for (int frame = 0; frame < 10000 && !init.IsDone(); ++frame) {
        engine.Step(kFrameSeconds);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (init.Status() != content::AsyncOperationStatus::Succeeded)
        return base::Fail("the content package did not start: " + init.OperationException());
    init.Release();
    content.pump = engine.AddFrameHook(engine::FramePhase::Update, [] { ResManager::Instance()->OnUpdate(); });
    return base::Ok();
}

int Exec(const ExecOptions& options) {
    ExecState state;  // outlives the framework: the bound functions refer to it
    ExecContent content;
    auto framework = AppFramework::Create({.dataDir = options.data, .sampleDir = {}});
    if (!framework) {
        std::fprintf(stderr, "storey exec: %s\n", framework.error().c_str());
        return 1;
    }
    engine::Engine& engine = (*framework)->engine();
    if (options.developer) engine.settings().Set("lua.developer_mode", "true");
    if (!options.content.empty()) {
        if (base::Status started = StartContent(options.content, engine, content); !started) {
            std::fprintf(stderr, "storey exec: %s\n", started.error().c_str());
            return 1;
        }
    }

    // --audio-out: record what the script plays, written when it has finished.
    auto audioOut = AudioOut::Start(options.audioOut);
    if (!audioOut) {
        std::fprintf(stderr, "storey exec: %s\n", audioOut.error().c_str());
        return 1;
    }

    base::Result<std::string> text = base::ReadFile(options.file);
    if (!text) {
        std::fprintf(stderr, "storey exec: cannot read %s: %s\n", options.file.c_str(), text.error().c_str());
        return 1;
    }

    LuaManager* host = LuaManager::Instance();
    host->InitLuaEnv();
    LuaEnv* env = host->LuaEnv();
    if (!env) {
        std::fprintf(stderr, "storey exec: the Lua environment could not be created\n");
        return 1;
    }
    env->Bind([&state](LuaEnv& e) { BindStorey(e, state); });

    // arg[0] is the file, arg[1..n] its arguments.
    lua_State* L = env->state();
    {
        std::vector<std::string> arg = options.args;
        (void)env->SetGlobal("arg", arg);
        (void)env->Globals().Get<LuaTable>("arg")->RawSet(0, options.file);
    }
    // Lua files beside the script are found by require before the host's content loader.
    {
        const std::string dir = fs::absolute(options.file).parent_path().generic_string();
        lua_pushcfunction(L, &InstallBesideSearcher);
        lua_pushlstring(L, dir.data(), dir.size());
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            std::fprintf(stderr, "storey exec: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }

    // The script as a coroutine of the host's state, text only.
    const std::string chunkName = "@" + options.file;
    lua_State* co = lua_newthread(L);
    LuaRef threadRef(L, -1);
    lua_pop(L, 1);
    if (luaL_loadbufferx(co, text->data(), text->size(), chunkName.c_str(), "t") != LUA_OK) {
        std::fprintf(stderr, "storey exec: %s\n", lua_tostring(co, -1));
        return 1;
    }
    for (const std::string& a : options.args) lua_pushlstring(co, a.data(), a.size());
    {
        auto storey = env->Globals().Get<LuaTable>("Storey");
        if (!storey || storey->empty()) {
            std::fprintf(stderr, "storey exec: the Storey table is missing\n");
            return 1;
        }
        lua_pushcfunction(L, &::Framework::Lua::TracebackHandler);
        const int handler = lua_gettop(L);
        if (luaL_loadbufferx(L, kStoreyPrelude, std::char_traits<char>::length(kStoreyPrelude), "=Storey",
                             "t") != LUA_OK) {
            std::fprintf(stderr, "storey exec: %s\n", lua_tostring(L, -1));
            return 1;
        }
        storey->Push(L);
        threadRef.Push(L);
        if (lua_pcall(L, 2, 0, handler) != LUA_OK) {
            std::fprintf(stderr, "storey exec: %s\n", lua_tostring(L, -1));
            return 1;
        }
        lua_settop(L, handler - 1);
    }

    engine.StartRoutine(
        RunScript(*env, threadRef, static_cast<int>(options.args.size()), options.file, state));
    while (!state.finished && !engine.QuitRequested()) {
        engine.Step(kFrameSeconds);
        if (state.polling) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int exitCode = state.finished ? state.exitCode : 0;
    if (engine.QuitRequested() && exitCode == 0) exitCode = engine.ExitCode();
    if (*audioOut) {
        if (base::Status written = (*audioOut)->Finish(std::cout, "storey exec"); !written) {
            std::fprintf(stderr, "storey exec: %s\n", written.error().c_str());
            if (exitCode == 0) exitCode = 1;
        }
    }
    if (!engine.QuitRequested()) engine::Application::Quit();
    return exitCode;
}

}  // namespace

void AddExecCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<ExecOptions>();
    auto* exec = app.add_subcommand("exec", "Run a Lua file inside the initialised framework");
    exec->add_option("file", options->file, "The Lua file")->required()->check(CLI::ExistingFile);
    exec->add_option("--data", options->data,
                     "Folder for the persistent data and streaming assets (default: a temporary folder)");
    exec->add_option("--content", options->content,
                     "A game's source folder to pack and load content from (default: no content package)")
        ->check(CLI::ExistingDirectory);
    exec->add_flag("--developer", options->developer,
                   "Give the script the full standard libraries and native modules (setting lua.developer_mode)");
    exec->add_option("--audio-out", options->audioOut,
                     "Write what the script played (mixed on the frame clock) to this WAV file");
    exec->prefix_command();
    exec->callback([options, exec, &exitCode] {
        options->args = exec->remaining();
        exitCode = Exec(*options);
    });
}

}  // namespace storey_app
