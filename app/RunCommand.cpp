// storey run: boots the player. The entry scene ("Scenes/Entry.json" of the sample)
// carries GameEntry, whose boot routine hands over to the launcher; the terminal
// mirrors the launcher's splash and prompts (see TerminalView.h).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "Commands.h"
#include "Framework.h"
#include "TerminalView.h"
#include "boot/BuiltinTemplates.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/snapshot/UISnapshot.h"

namespace storey_app {

namespace {
namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;

struct RunOptions {
    int frames = 10;
    double seconds = 0;
    std::string data;
    std::string sample;
    std::string snapshot;
    bool yes = false;
    bool fast = false;
};

// The user's cache folder (XDG), else a folder beside the executable.
fs::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "storey";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "storey";
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path(ec) : exe.parent_path()) / "storey-data";
}

int Run(const RunOptions& options) {
    const fs::path data = options.data.empty() ? DefaultDataDir() : fs::path(options.data);
    const fs::path sample =
        options.sample.empty() ? fs::path(STOREY_SOURCE_DIR) / "sample" : fs::path(options.sample);

    Game::RegisterBootTypes();  // GameEntry and the built-in templates, before the entry scene names them
    auto framework = AppFramework::Create({.dataDir = data, .sampleDir = sample});
    if (!framework) {
        engine::Log::Format(engine::LogLevel::Error, "storey run: {0}", framework.error());
        return 1;
    }
    engine::Engine& engine = (*framework)->engine();
    engine::Log::Info("storey run: engine booted");
    auto entry = engine::SceneManager::LoadScene("Entry");
    if (!entry) {
        engine::Log::Format(engine::LogLevel::Error, "storey run: cannot load the entry scene: {0}",
                            entry.error());
        return 1;
    }

    const bool terminal = TerminalView::StdoutIsTerminal();
    TerminalView mirror({.out = &std::cout,
                         .in = &std::cin,
                         .terminal = terminal,
                         .yes = options.yes,
                         .logs = terminal ? &std::cerr : nullptr});
    const int frames = options.seconds > 0
                           ? std::max(1, static_cast<int>(options.seconds / kFrameSeconds + 0.5))
                           : options.frames;
    // Frames are paced in real time (a player's frame rate), so transfers running in the
    // background move on between frames as they would on a device.
    using Clock = std::chrono::steady_clock;
    const auto frameTime =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto next = Clock::now();
    int ran = 0;
    while (ran < frames && !engine.QuitRequested()) {
        engine.Step(kFrameSeconds);
        ++ran;
        mirror.Update();
        if (!options.fast) {
            next += frameTime;
            const auto now = Clock::now();
            if (next > now)
                std::this_thread::sleep_for(next - now);
            else
                next = now;
        }
    }
    mirror.Finish();

    int exitCode = 0;
    if (!options.snapshot.empty()) {
        if (base::Status saved = engine::SaveUISnapshot(options.snapshot); !saved) {
            engine::Log::Format(engine::LogLevel::Error, "storey run: snapshot not written to {0}: {1}",
                                options.snapshot, saved.error());
            exitCode = 1;
        } else {
            std::cout << "storey run: snapshot written to " << options.snapshot << "\n";
        }
    }
    if (!engine.QuitRequested()) engine::Application::Quit();
    engine::Log::Format(engine::LogLevel::Log, "storey run: {0} frames run", ran);
    return exitCode != 0 ? exitCode : engine.ExitCode();
}
}  // namespace

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Boot the player and run the sample game");
    auto* frames = run->add_option("--frames", options->frames, "Number of frames to run (default 10)")
                       ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    run->add_option("--seconds", options->seconds, "Run this many seconds of frames at 60 per second")
        ->check(CLI::Range(0.0, 1e7))
        ->excludes(frames);
    run->add_option("--data", options->data,
                    "Folder for the persistent data and streaming assets (default: the user's cache folder)");
    run->add_option("--sample", options->sample,
                    "Folder of the sample game (default: the source tree's sample/)")
        ->check(CLI::ExistingDirectory);
    run->add_option("--snapshot", options->snapshot,
                    "Write a PNG picture of the last frame's UI to this file");
    run->add_flag("--yes,-y", options->yes, "Confirm every prompt of the launcher without asking");
    run->add_flag("--fast", options->fast, "Run frames back to back instead of at 60 per second");
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace storey_app
