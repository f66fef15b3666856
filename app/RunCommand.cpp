// storey run: the main job in one command. It packs the sample game (the content the
// application ships and the newer content its server publishes), serves the newer
// content from an embedded content server on 127.0.0.1 that also answers the server
// lookup, and boots the player: the entry scene's GameEntry hands over to the
// launcher, which finds the server, checks version and catalog, downloads what
// changed with a progress bar, and starts the scripts. The terminal mirrors the
// launcher's splash and prompts (see TerminalView.h); answers are read without
// blocking the frames (TerminalInput.h).
//
// With --content URL the player uses that content server (a `storey serve`) instead
// of the embedded one; when it cannot be reached, a player with installed content
// starts offline on the launcher's stored server address. The data folder keeps the
// player's cache, settings and log (<data>/logs/storey.log, every line), so a second
// run downloads nothing; --fresh empties it first (only a folder Storey made, see
// DataFolder.h).
//
// Exit codes (RunExit below): 0 the game started; 2 a setup problem; 3 no content
// server and nothing installed; 4 the download failed, was declined, or the launcher
// quit for an application update; 5 the time or frames ran out before the game, or no
// answer could come to a waiting prompt; 6 the game's scripts failed to start; 130
// interrupted (Ctrl-C) before the game started.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "AudioOut.h"
#include "Commands.h"
#include "CustomDownloaderDemo.h"
#include "DataFolder.h"
#include "DemoContent.h"
#include "Framework.h"
#include "TerminalInput.h"
#include "TerminalView.h"
#include "boot/BuiltinTemplates.h"
#include "boot/HintView.h"
#include "boot/UpdateView.h"
#include "boot/launcher/GameLauncher.h"
#include "boot/launcher/LauncherText.h"
#include "define/GameDefine.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/RunReport.h"
#include "engine/core/Scene.h"
#include "engine/web/WebRequest.h"
#include "localisation/LocalizationManager.h"
#include "lua/LuaManager.h"
#include "scene/camera/ScenePicture.h"

namespace storey_app {

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr double kDefaultSeconds = 6.0;

// Exit codes a caller can act on.
namespace RunExit {
constexpr int kGameStarted = 0;
constexpr int kBadSetup = 2;         // missing sample folder, content that cannot be packed, a refused data folder
constexpr int kUnreachable = 3;      // the content server does not answer and nothing is installed
constexpr int kUpdateFailed = 4;     // the download failed or was declined; the launcher quit for an app update
constexpr int kNotStarted = 5;       // time or frames ran out, or no answer could come to a prompt
constexpr int kScriptsFailed = 6;    // the game's scripts failed to start
constexpr int kInterrupted = 130;    // Ctrl-C (or SIGTERM) before the game started
}  // namespace RunExit

struct RunOptions {
    std::optional<int> frames;
    std::optional<double> seconds;
    std::optional<int> fps;
    std::string data;
    std::string sample;
    std::string content;
    std::string snapshot;
    std::string map;
    std::string audioOut;
    std::string logLevel = "warning";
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

// The console shows warnings, errors and the scripts' own lines by default; `level`
// (one of the names the option accepts) chooses more or less. The log file keeps all.
void ApplyLogLevel(const std::string& level) {
    using engine::LogLevel;
    engine::Log::SetConsoleEnabled(level != "off");
    engine::Log::SetConsoleLevel(level == "log" ? LogLevel::Log : level == "error" ? LogLevel::Error
                                                                                      : LogLevel::Warning);
}

// Asks the content server's lookup endpoint once, before the player starts, so an
// address that does not answer is reported in one line.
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

// Whether `text` is `pattern` with its "{0}", "{1}" ... filled in.
bool MatchesTemplate(const std::string& text, const std::string& pattern) {
    if (pattern.empty()) return false;
    size_t at = 0;
    size_t from = 0;
    bool first = true;
    while (from <= pattern.size()) {
        const size_t open = pattern.find('{', from);
        const std::string piece = pattern.substr(from, open == std::string::npos ? std::string::npos : open - from);
        const size_t found = text.find(piece, at);
        if (found == std::string::npos || (first && found != 0)) return false;
        at = found + piece.size();
        first = false;
        if (open == std::string::npos) return at == text.size() || piece.empty();
        const size_t close = pattern.find('}', open);
        if (close == std::string::npos) return false;
        from = close + 1;
    }
    return true;
}

std::string LauncherText(const char* key) {
    return LocalizationManager::HasInstance() ? LocalizationManager::Instance()->GetValue(key, true) : std::string();
}

// --snapshot: a PNG file gets a picture of the last frame; any other path is a folder
// that gets a picture of each moment the scripts mark (Engine.RunReport.Moment), named
// after the moment ("lobby.png"). Pictures are taken at the end of a frame, after its
// UI pass and before a quit asked for in the frame tears the views down.
class RunPictures {
  public:
    static bool IsPictureFile(const fs::path& path) {
        std::string ext = path.extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".png";
    }

    // Null for no --snapshot; fails when the folder cannot be made.
    static base::Result<std::unique_ptr<RunPictures>> Start(const std::string& option,
                                                            engine::Engine& engine) {
        if (option.empty()) return std::unique_ptr<RunPictures>();
        auto pictures = std::unique_ptr<RunPictures>(new RunPictures(option, IsPictureFile(option)));
        if (!pictures->file_) {
            std::error_code ec;
            fs::create_directories(pictures->path_, ec);
            if (!fs::is_directory(pictures->path_, ec))
                return base::Fail("cannot make the snapshot folder " + option);
            engine::RunReport::CollectMoments(true);
        }
        RunPictures* self = pictures.get();
        pictures->hook_ = engine.AddFrameHook(engine::FramePhase::EndOfFrame,
                                              [self, &engine] { self->EndOfFrame(engine); });
        return pictures;
    }

    // After the frames: the last frame's picture (unless a quit took it already), and
    // what was written. False when a picture could not be written.
    bool Finish(std::ostream& out, std::ostream& err) {
        hook_.Reset();
        if (file_ && !lastTaken_) Save(path_, "");
        for (const std::string& failure : failures_)
            err << "storey run: snapshot not written to " << failure << "\n";
        if (file_) {
            if (failures_.empty()) out << "storey run: snapshot written to " << path_.string() << "\n";
        } else {
            out << "storey run: " << written_.size() << " snapshot" << (written_.size() == 1 ? "" : "s")
                << " written to " << path_.string();
            for (size_t i = 0; i < written_.size(); ++i) out << (i ? ", " : " (") << written_[i] << ".png";
            out << (written_.empty() ? "" : ")") << "\n";
        }
        return failures_.empty();
    }

  private:
    RunPictures(fs::path path, bool file) : path_(std::move(path)), file_(file) {}

    void EndOfFrame(engine::Engine& engine) {
        for (const std::string& moment : engine::RunReport::TakeMoments()) {
            if (!Save(path_ / (moment + ".png"), moment)) continue;
            if (std::find(written_.begin(), written_.end(), moment) == written_.end())
                written_.push_back(moment);
        }
        if (file_ && !lastTaken_ && engine.QuitRequested()) {
            Save(path_, "");
            lastTaken_ = true;
        }
    }

    bool Save(const fs::path& file, const std::string& moment) {
        if (base::Status saved = Game::Camera::SaveScreenSnapshot(file); !saved) {
            failures_.push_back(file.string() + ": " + saved.error());
            return false;
        }
        if (!moment.empty()) engine::Log::Info("storey run: the moment '" + moment + "' in " + file.string());
        return true;
    }

    fs::path path_;
    bool file_ = false;
    bool lastTaken_ = false;
    std::vector<std::string> written_;
    std::vector<std::string> failures_;
    engine::FrameHook hook_;
};

// How the frames ended, for the verdict.
struct RunState {
    int frames = 0;
    bool gameStarted = false;
    std::optional<std::string> scriptsFailure;
};

// The content server the player talks to: the embedded one, or --content when it
// answers, or --content unanswered when installed content can be played offline.
// Fails with the exit code to use.
struct ContentChoice {
    std::string lookupUrl;
    int failure = 0;
};

ContentChoice ChooseContentServer(const RunOptions& options, DemoContent& demo, const fs::path& data,
                                  engine::Engine& engine) {
    std::string contentServer = options.content;
    if (contentServer.empty()) {
        if (base::Status started = demo.StartServer(); !started) {
            std::cerr << "storey run: " << started.error() << "\n";
            return {{}, RunExit::kBadSetup};
        }
        contentServer = demo.BaseUrl();
        engine::Log::Info("storey run: embedded content server on " + contentServer);
        // The demo's content is signed: the player checks it with the demo's key.
        engine.settings().Set("content.public_key", demo.PublicKey());
    }
    ContentChoice choice{DemoContent::LookupUrl(contentServer, Game::GameDefine::AccessCode()), 0};
    if (options.content.empty()) return choice;
    base::Status reachable = ProbeContentServer(choice.lookupUrl);
    if (reachable) return choice;
    if (!HasInstalledContent(data)) {
        std::cerr << "storey run: cannot reach the content server at " << options.content << ": "
                  << reachable.error() << " (and nothing is installed in " << data.string() << " to play)\n";
        return {{}, RunExit::kUnreachable};
    }
    // The launcher's own offline rule: the lookup fails, the stored server address is
    // used, and the content at hand is played when nothing newer can be had.
    engine::Log::Warning("storey run: cannot reach the content server at " + options.content + ": " +
                         reachable.error() + "; starting with the installed content");
    return choice;
}

// Runs frames until the game started and the time is up, or something ends the run.
RunState RunFrames(engine::Engine& engine, TerminalView& mirror, const RunOptions& options, bool terminal,
                   const std::optional<std::string>& scriptsFailure) {
    // Real-time pacing: --fps, else 60 frames a second on a terminal (a player's frame
    // rate, for a person watching), else frames back to back.
    const int fps = options.fast ? 0 : options.fps.value_or(terminal ? 60 : 0);
    const auto frameTime =
        fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
                : Clock::duration::zero();
    const double seconds = options.frames ? 0.0 : options.seconds.value_or(kDefaultSeconds);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

    RunState state;
    auto next = start;
    while (!engine.QuitRequested() && !g_interrupted && !scriptsFailure && mirror.Outcome() == PromptOutcome::None) {
        if (options.frames ? state.frames >= *options.frames : Clock::now() >= deadline) break;
        engine.Step(kFrameSeconds);
        ++state.frames;
        mirror.Update();
        if (const LuaManager* host = LuaManager::InstanceIfExists(); host && host->InitCompleted())
            state.gameStarted = true;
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
    state.scriptsFailure = scriptsFailure;
    return state;
}

// The exit code, and the one line on stderr that says why when the game did not start.
int Verdict(const RunOptions& options, const RunState& state, const TerminalView& mirror, engine::Engine& engine) {
    if (state.scriptsFailure) {
        std::cerr << "storey run: the game's scripts failed to start: " << *state.scriptsFailure << "\n";
        return RunExit::kScriptsFailed;
    }
    if (state.gameStarted) return engine.QuitRequested() ? engine.ExitCode() : RunExit::kGameStarted;
    if (g_interrupted) {
        std::cerr << "storey run: interrupted before the game started\n";
        return RunExit::kInterrupted;
    }
    const std::string& prompt = mirror.LastPrompt();
    const bool failurePrompt = !prompt.empty() && prompt == LauncherText(Game::LauncherText::TXT_TIP_DOWNLOAD_FAIL);
    const Game::GameLauncher* launcher = Game::GameLauncher::InstanceIfExists();
    const std::string cause = launcher && !launcher->LastFailure().empty() ? ": " + launcher->LastFailure() : "";
    switch (mirror.Outcome()) {
        case PromptOutcome::RetriesExhausted:
            std::cerr << "storey run: the content download failed after " << mirror.Retries()
                      << " retries and the game did not start" << cause << "\n";
            return RunExit::kUpdateFailed;
        case PromptOutcome::Declined:
            if (failurePrompt) {
                std::cerr << "storey run: the content download failed and was not tried again; the game did not start"
                          << cause << "\n";
            } else if (MatchesTemplate(prompt, LauncherText(Game::LauncherText::TXT_TIP_UPDATE_CONTENT))) {
                std::cerr << "storey run: the download was declined; the game did not start\n";
            } else {
                std::cerr << "storey run: the prompt was declined: \"" << prompt << "\"; the game did not start\n";
            }
            return RunExit::kUpdateFailed;
        case PromptOutcome::InputEnded:
            std::cerr << "storey run: the input ended while a prompt waited for an answer: \"" << prompt
                      << "\"; the game did not start (answer with y, or use --yes)\n";
            return RunExit::kNotStarted;
        case PromptOutcome::None:
            break;
    }
    if (failurePrompt && Game::HintView::OpenObject()) {
        std::cerr << "storey run: the content download failed and the game did not start" << cause << "\n";
        return RunExit::kUpdateFailed;
    }
    if (engine.QuitRequested()) {
        std::cerr << "storey run: the launcher quit before the game started (the application needs an update)\n";
        return RunExit::kUpdateFailed;
    }
    // The time or the frames ran out: say where it stopped.
    std::string at;
    if (launcher && launcher->updater) {
        at = launcher->updater->StatusText();
        if (const std::string progress = launcher->updater->ProgressText(); !progress.empty())
            at += (at.empty() ? "" : " | ") + progress;
    }
    std::cerr << "storey run: the game did not start within ";
    if (options.frames)
        std::cerr << *options.frames << " frames";
    else
        std::cerr << options.seconds.value_or(kDefaultSeconds) << " s";
    if (Game::HintView::OpenObject() && !prompt.empty())
        std::cerr << "; a prompt was waiting for an answer: \"" << prompt << "\" (try --yes)";
    else if (!at.empty())
        std::cerr << "; the launcher was at: " << at;
    std::cerr << "\n";
    return RunExit::kNotStarted;
}

// Closes the log file when the run ends, whichever way.
struct LogFileGuard {
    ~LogFileGuard() { engine::Log::CloseFile(); }
};

int Run(const RunOptions& options) {
    // Ctrl-C from here on ends the run through its own end (the terminal's mode restored).
    InterruptGuard interrupt;
    ApplyLogLevel(options.logLevel);
    const fs::path data = options.data.empty() ? DefaultDataDir() : fs::path(options.data);
    const fs::path sample =
        options.sample.empty() ? fs::path(STOREY_SOURCE_DIR) / "sample" : fs::path(options.sample);
    std::error_code ec;
    if (!fs::is_directory(sample, ec)) {
        std::cerr << "storey run: the sample folder " << sample.string()
                  << " does not exist (give one with --sample DIR)\n";
        return RunExit::kBadSetup;
    }
    if (base::Status prepared = PrepareDataFolder(data, options.fresh); !prepared) {
        std::cerr << "storey run: " << prepared.error() << "\n";
        return RunExit::kBadSetup;
    }
    LogFileGuard logFile;
    if (base::Status opened = engine::Log::OpenFile(data / "logs" / "storey.log"); !opened)
        std::cerr << "storey run: the log is not kept on disk: " << opened.error() << "\n";

    // The content: built-in copy into the player's streaming assets, newer copy to serve.
    auto demo = DemoContent::Prepare(sample, data / "Content", data / "StreamingAssets");
    if (!demo) {
        std::cerr << "storey run: " << demo.error() << "\n";
        return RunExit::kBadSetup;
    }
    if (options.customDownloader) {
        if (base::Status published = PublishWithCustomDownloader(**demo, data / "Content"); !published) {
            std::cerr << "storey run: " << published.error() << "\n";
            return RunExit::kBadSetup;
        }
    }

    Game::RegisterBootTypes();  // GameEntry and the built-in templates, before the entry scene names them
    std::optional<std::string> scriptsFailure;  // outlives the framework, whose host reports into it
    auto framework = AppFramework::Create({.dataDir = data, .sampleDir = sample});
    if (!framework) {
        std::cerr << "storey run: " << framework.error() << "\n";
        return RunExit::kBadSetup;
    }
    engine::Engine& engine = (*framework)->engine();
    LuaManager::Services().ScriptsFailedToStart = [&scriptsFailure](const std::string& error) {
        if (!scriptsFailure) scriptsFailure = error;
    };

    // --audio-out: record what the run plays, written when the frames are done.
    auto audioOut = AudioOut::Start(options.audioOut);
    if (!audioOut) {
        std::cerr << "storey run: " << audioOut.error() << "\n";
        return RunExit::kBadSetup;
    }

    const ContentChoice content = ChooseContentServer(options, **demo, data, engine);
    if (content.failure != 0) return content.failure;
    engine.settings().Set("launcher.lookup_urls", content.lookupUrl);
    engine::Log::Info("storey run: engine booted");

    auto entry = engine::SceneManager::LoadScene("Entry");
    if (!entry) {
        std::cerr << "storey run: cannot load the entry scene: " << entry.error() << "\n";
        return RunExit::kBadSetup;
    }

    const bool terminal = TerminalView::StdoutIsTerminal();
    // Answers come from stdin unless --yes gives them all.
    std::optional<TerminalInput> keys;
    if (!options.yes) keys.emplace(STDIN_FILENO);
    TerminalView mirror({.out = &std::cout,
                         .in = keys ? &*keys : nullptr,
                         .terminal = terminal,
                         .yes = options.yes,
                         .logs = terminal ? &std::cerr : nullptr,
                         .isRetryPrompt = [](const std::string& text) {
                             return text == LauncherText(Game::LauncherText::TXT_TIP_DOWNLOAD_FAIL);
                         }});

    auto pictures = RunPictures::Start(options.snapshot, engine);
    if (!pictures) {
        std::cerr << "storey run: " << pictures.error() << "\n";
        return RunExit::kBadSetup;
    }

    const RunState state = RunFrames(engine, mirror, options, terminal, scriptsFailure);
    mirror.Finish();
    if (g_interrupted) engine::Log::Info("storey run: interrupted, quitting");
    RunState final = state;
    final.scriptsFailure = scriptsFailure;  // also one reported in the last frame

    int exitCode = Verdict(options, final, mirror, engine);
    if (*audioOut) {
        if (base::Status written = (*audioOut)->Finish(std::cout, "storey run"); !written) {
            std::cerr << "storey run: " << written.error() << "\n";
            if (exitCode == RunExit::kGameStarted) exitCode = 1;
        }
    }
    // One line per service that ran, as the services reported them, once the game ran
    // (a run that did not get there ends on the line that says why).
    if (const std::vector<std::string> lines = engine::RunReport::Lines();
        final.gameStarted && !lines.empty()) {
        std::cout << "storey run: what ran:\n";
        for (const std::string& line : lines) std::cout << "  " << line << "\n";
    }
    if (*pictures && !(*pictures)->Finish(std::cout, std::cerr) && exitCode == RunExit::kGameStarted)
        exitCode = 1;
    if (!options.map.empty()) {
        if (base::Status saved = Game::Camera::SaveSceneMap(options.map); !saved) {
            std::cerr << "storey run: map not written to " << options.map << ": " << saved.error() << "\n";
            if (exitCode == RunExit::kGameStarted) exitCode = 1;
        } else {
            std::cout << "storey run: map written to " << options.map << "\n";
        }
    }
    // Quitting runs the scripts' "Quit"; the framework's teardown disposes the Lua environment.
    if (!engine.QuitRequested()) engine::Application::Quit();

    engine::Log::Format(engine::LogLevel::Log, "storey run: {0} frames run{1}", final.frames,
                        final.gameStarted ? ", the scripts ran" : "");
    return exitCode;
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
                    "Folder for the player's persistent data, cache, log and streaming assets (default: the user's "
                    "cache folder)");
    run->add_flag("--fresh", options->fresh,
                  "Start from an empty data folder (only a folder Storey made is emptied)");
    run->add_option("--sample", options->sample, "Folder of the sample game (default: the source tree's sample/)");
    run->add_option("--fps", options->fps,
                    "Pace frames in real time at this rate (default: 60 on a terminal, as fast as possible otherwise)")
        ->check(CLI::Range(1, 1000));
    run->add_flag("--fast", options->fast, "Run frames back to back, also on a terminal");
    run->add_flag("--custom-downloader", options->customDownloader,
                  "Publish the embedded server's version record with custom_downloader on: the bundles come "
                  "through the framework's custom downloader");
    run->add_flag("--yes,-y", options->yes,
                  "Confirm every prompt of the launcher without asking (a failed download is tried again 3 times)");
    run->add_option("--log-level", options->logLevel,
                    "What the console shows besides the scripts' own lines: log (everything), warning (default), "
                    "error or off; <data>/logs/storey.log keeps everything")
        ->check(CLI::IsMember({"log", "warning", "error", "off"}));
    run->add_option(
        "--snapshot", options->snapshot,
        "FILE.png: write a PNG picture of the last frame (the UI over what the main camera sees) to "
        "this file; DIR: write one of each moment the game marks (lobby, building, dialogue ...) into "
        "this folder");
    run->add_option("--map", options->map,
                    "Write a PNG top-down map of the last frame's scene to this file (objects, cameras and "
                    "their views, agents' paths)");
    run->add_option("--audio-out", options->audioOut,
                    "Write what the run played (music and effects, mixed on the frame clock) to this WAV file");
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace storey_app
