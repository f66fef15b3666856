// storey run: the main job in one command. It packs the sample game (the content the
// application ships and the newer content its server publishes), serves the newer
// content from an embedded content server on 127.0.0.1 that also answers the server
// lookup, and boots the player: the entry scene's GameEntry hands over to the
// launcher, which finds the server, checks version and catalog, downloads what
// changed with a progress bar, and starts the scripts. The terminal mirrors the
// launcher's splash and prompts (see TerminalView.h).
//
// With --content URL the player uses that content server (a `storey serve`) instead
// of the embedded one. The data folder keeps the player's cache, so a second run
// downloads nothing; --fresh starts from an empty one.
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "AudioOut.h"
#include "Commands.h"
#include "CustomDownloaderDemo.h"
#include "DemoContent.h"
#include "Framework.h"
#include "TerminalView.h"
#include "boot/BuiltinTemplates.h"
#include "boot/HintView.h"
#include "boot/UpdateView.h"
#include "define/GameDefine.h"
#include "boot/launcher/GameLauncher.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/snapshot/UISnapshot.h"
#include "engine/web/WebRequest.h"
#include "localisation/LocalizationManager.h"
#include "lua/LuaManager.h"

namespace storey_app {

namespace {
namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kDefaultSeconds = 6.0;

// Exit codes a caller can act on.
constexpr int kExitBadSetup = 2;        // missing sample folder, content that cannot be packed
constexpr int kExitUnreachable = 3;     // the content server given with --content does not answer
constexpr int kExitUpdateFailed = 4;    // the content download failed and the game did not start
constexpr int kExitNotStarted = 5;      // the time ran out before the game's scripts started

struct RunOptions {
    std::optional<int> frames;
    std::optional<double> seconds;
    std::optional<int> fps;
    std::string data;
    std::string sample;
    std::string content;
    std::string snapshot;
    std::string audioOut;
    std::string logLevel = "log";
    bool fresh = false;
    bool yes = false;
    bool fast = false;
    bool customDownloader = false;
};

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int) { g_interrupted = 1; }

// Ctrl-C ends the run at the next frame, which then quits cleanly.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted = 0;
        previousInt_ = std::signal(SIGINT, OnInterrupt);
        previousTerm_ = std::signal(SIGTERM, OnInterrupt);
    }
    ~InterruptGuard() {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    void (*previousInt_)(int) = SIG_DFL;
    void (*previousTerm_)(int) = SIG_DFL;
};

// The user's cache folder (XDG), else a folder beside the executable.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "storey";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "storey";
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path(ec) : exe.parent_path()) / "storey-data";
}

// `level` is one of the names the option accepts.
void ApplyLogLevel(const std::string& level) {
    using engine::LogLevel;
    engine::Log::SetConsoleEnabled(level != "off");
    engine::Log::SetConsoleLevel(level == "warning" ? LogLevel::Warning
                                 : level == "error" ? LogLevel::Error
                                                    : LogLevel::Log);
}

// Asks the content server's lookup endpoint once, before the player starts, so an
// address that does not answer is reported in one line instead of the player quietly
// playing the content at hand.
base::Status ProbeContentServer(const std::string& lookupUrl) {
    auto request = engine::WebRequest::Get(lookupUrl);
    request->SetTimeout(5);
    if (base::Status sent = request->Send(); !sent) return sent;
    request->Wait(std::chrono::seconds(6));
    if (!request->isDone()) return base::Fail("no answer within 5 seconds");
    if (request->isNetworkError()) return base::Fail(request->error());
    if (request->isHttpError())
        return base::Fail("the server lookup answered HTTP " + std::to_string(request->responseCode()));
    return base::Ok();
}

int Run(const RunOptions& options) {
    ApplyLogLevel(options.logLevel);
    const fs::path data = options.data.empty() ? DefaultDataDir() : fs::path(options.data);
    const fs::path sample =
        options.sample.empty() ? fs::path(STOREY_SOURCE_DIR) / "sample" : fs::path(options.sample);
    std::error_code ec;
    if (!fs::is_directory(sample, ec)) {
        std::cerr << "storey run: the sample folder " << sample.string()
                  << " does not exist (give one with --sample DIR)\n";
        return kExitBadSetup;
    }
    if (options.fresh) {
        fs::remove_all(data, ec);
        if (ec) {
            std::cerr << "storey run: cannot empty the data folder " << data.string() << ": " << ec.message() << "\n";
            return kExitBadSetup;
        }
    }

    // The content: built-in copy into the player's streaming assets, newer copy to serve.
    auto demo = DemoContent::Prepare(sample, data / "Content", data / "StreamingAssets");
    if (!demo) {
        std::cerr << "storey run: " << demo.error() << "\n";
        return kExitBadSetup;
    }
    if (options.customDownloader)
        if (base::Status published = PublishWithCustomDownloader(**demo, data / "Content"); !published) {
            std::cerr << "storey run: " << published.error() << "\n";
            return kExitBadSetup;
        }

    Game::RegisterBootTypes();  // GameEntry and the built-in templates, before the entry scene names them
    auto framework = AppFramework::Create({.dataDir = data, .sampleDir = sample});
    if (!framework) {
        std::cerr << "storey run: " << framework.error() << "\n";
        return kExitBadSetup;
    }
    engine::Engine& engine = (*framework)->engine();

    // --audio-out: record what the run plays, written when the frames are done.
    auto audioOut = AudioOut::Start(options.audioOut);
    if (!audioOut) {
        std::cerr << "storey run: " << audioOut.error() << "\n";
        return kExitBadSetup;
    }

    std::string contentServer = options.content;
    if (contentServer.empty()) {
        if (base::Status started = (*demo)->StartServer(); !started) {
            std::cerr << "storey run: " << started.error() << "\n";
            return kExitBadSetup;
        }
        contentServer = (*demo)->BaseUrl();
        engine::Log::Info("storey run: embedded content server on " + contentServer);
        // The demo's content is signed: the player checks it with the demo's key.
        engine.settings().Set("content.public_key", (*demo)->PublicKey());
    }
    const std::string lookupUrl = DemoContent::LookupUrl(contentServer, Game::GameDefine::AccessCode());
    if (!options.content.empty()) {
        if (base::Status reachable = ProbeContentServer(lookupUrl); !reachable) {
            std::cerr << "storey run: cannot reach the content server at " << options.content << ": "
                      << reachable.error() << "\n";
            return kExitUnreachable;
        }
    }
    engine.settings().Set("launcher.lookup_urls", lookupUrl);
    engine::Log::Info("storey run: engine booted");

    auto entry = engine::SceneManager::LoadScene("Entry");
    if (!entry) {
        std::cerr << "storey run: cannot load the entry scene: " << entry.error() << "\n";
        return kExitBadSetup;
    }

    const bool terminal = TerminalView::StdoutIsTerminal();
    TerminalView mirror({.out = &std::cout,
                         .in = &std::cin,
                         .terminal = terminal,
                         .yes = options.yes,
                         .logs = terminal ? &std::cerr : nullptr});

    // Real-time pacing: --fps, else 60 frames a second on a terminal (a player's frame
    // rate, for a person watching), else frames back to back.
    const int fps = options.fast ? 0 : options.fps.value_or(terminal ? 60 : 0);
    using Clock = std::chrono::steady_clock;
    const auto frameTime = fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                                   : Clock::duration::zero();
    const double seconds = options.frames ? 0.0 : options.seconds.value_or(kDefaultSeconds);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

    InterruptGuard interrupt;
    auto next = start;
    int ran = 0;
    while (!engine.QuitRequested() && !g_interrupted) {
        if (options.frames ? ran >= *options.frames : Clock::now() >= deadline) break;
        engine.Step(kFrameSeconds);
        ++ran;
        mirror.Update();
        if (fps > 0) {
            next += frameTime;
            const auto now = Clock::now();
            if (next > now)
                std::this_thread::sleep_for(next - now);
            else
                next = now;
        } else {
            std::this_thread::yield();  // the transfer and server threads get their turn
        }
    }
    mirror.Finish();
    if (g_interrupted) engine::Log::Info("storey run: interrupted, quitting");

    int exitCode = 0;
    const bool scriptsRan = LuaManager::InstanceIfExists() && LuaManager::InstanceIfExists()->InitCompleted();
    const std::string& prompt = mirror.LastPrompt();
    if (!scriptsRan && !prompt.empty() &&
        prompt == LocalizationManager::Instance()->GetValue("TXT_TIP_DOWNLOAD_FAIL", true)) {
        std::cerr << "storey run: the content download failed and the game did not start (see the log above)\n";
        exitCode = kExitUpdateFailed;
    } else if (!scriptsRan && !options.frames && !g_interrupted && !engine.QuitRequested()) {
        // A run given time (not a frame count) is meant to reach the game: say where it stopped.
        std::string at;
        if (auto* launcher = Game::GameLauncher::InstanceIfExists(); launcher && launcher->updater) {
            at = launcher->updater->StatusText();
            if (const std::string progress = launcher->updater->ProgressText(); !progress.empty())
                at += (at.empty() ? "" : " | ") + progress;
        }
        std::cerr << "storey run: the game did not start within " << seconds << " s";
        if (Game::HintView::OpenObject() && !prompt.empty())
            std::cerr << "; a prompt was waiting for an answer: \"" << prompt << "\" (try --yes)";
        else if (!at.empty()) std::cerr << "; the launcher was at: " << at;
        std::cerr << "\n";
        exitCode = kExitNotStarted;
    }
    if (!options.snapshot.empty()) {
        if (base::Status saved = engine::SaveUISnapshot(options.snapshot); !saved) {
            std::cerr << "storey run: snapshot not written to " << options.snapshot << ": " << saved.error() << "\n";
            exitCode = 1;
        } else {
            std::cout << "storey run: snapshot written to " << options.snapshot << "\n";
        }
    }
    if (*audioOut) {
        if (base::Status written = (*audioOut)->Finish(std::cout, "storey run"); !written) {
            std::cerr << "storey run: " << written.error() << "\n";
            exitCode = 1;
        }
    }
    // Quitting runs the scripts' "Quit"; the framework's teardown disposes the Lua environment.
    if (!engine.QuitRequested()) engine::Application::Quit();
    engine::Log::Format(engine::LogLevel::Log, "storey run: {0} frames run{1}", ran,
                        scriptsRan ? ", the scripts ran" : "");
    return exitCode != 0 ? exitCode : engine.ExitCode();
}
}  // namespace

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Boot the player: hot-update the sample game from a content server and run it");
    auto* frames = run->add_option("--frames", options->frames, "Run this many frames")
                       ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    run->add_option("--seconds", options->seconds, "Run this many seconds of wall-clock time (default 6)")
        ->check(CLI::Range(0.0, 1e7))
        ->excludes(frames);
    run->add_option("--content", options->content,
                    "Base URL of a content server (a `storey serve`) to use instead of the embedded one");
    run->add_option("--data", options->data,
                    "Folder for the player's persistent data, cache and streaming assets (default: the user's cache folder)");
    run->add_flag("--fresh", options->fresh, "Start from an empty data folder");
    run->add_option("--sample", options->sample, "Folder of the sample game (default: the source tree's sample/)");
    run->add_option("--fps", options->fps,
                    "Pace frames in real time at this rate (default: 60 on a terminal, as fast as possible otherwise)")
        ->check(CLI::Range(1, 1000));
    run->add_flag("--fast", options->fast, "Run frames back to back, also on a terminal");
    run->add_flag("--custom-downloader", options->customDownloader,
                  "Publish the embedded server's version record with custom_downloader on: the bundles come "
                  "through the framework's custom downloader");
    run->add_flag("--yes,-y", options->yes, "Confirm every prompt of the launcher without asking");
    run->add_option("--log-level", options->logLevel, "Console log level: log, warning, error or off (default log)")
        ->check(CLI::IsMember({"log", "warning", "error", "off"}));
    run->add_option("--snapshot", options->snapshot, "Write a PNG picture of the last frame's UI to this file");
    run->add_option("--audio-out", options->audioOut,
                    "Write what the run played (music and effects, mixed on the frame clock) to this WAV file");
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace storey_app
