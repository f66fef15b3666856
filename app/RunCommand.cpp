#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "Commands.h"
#include "Framework.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace storey_app {

namespace {
namespace fs = std::filesystem;

struct RunOptions {
    int frames = 10;
    std::string data;
    std::string sample;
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
    const fs::path sample = options.sample.empty() ? fs::path(STOREY_SOURCE_DIR) / "sample" : fs::path(options.sample);

    auto framework = AppFramework::Create({.dataDir = data, .sampleDir = sample});
    if (!framework) {
        engine::Log::Format(engine::LogLevel::Error, "storey run: {0}", framework.error());
        return 1;
    }
    engine::Engine& engine = (*framework)->engine();
    engine::Log::Info("storey run: engine booted");
    auto entry = engine::SceneManager::LoadScene("Entry");
    if (!entry) {
        engine::Log::Format(engine::LogLevel::Error, "storey run: cannot load the entry scene: {0}", entry.error());
        return 1;
    }
    const int ran = engine.Run(options.frames);
    if (!engine.QuitRequested()) engine::Application::Quit();
    engine::Log::Format(engine::LogLevel::Log, "storey run: {0} frames run", ran);
    return engine.ExitCode();
}
}  // namespace

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Boot the player and run the sample game");
    run->add_option("--frames", options->frames, "Number of frames to run")->check(CLI::Range(1, std::numeric_limits<int>::max()));
    run->add_option("--data", options->data,
                    "Folder for the persistent data and streaming assets (default: the user's cache folder)");
    run->add_option("--sample", options->sample, "Folder of the sample game (default: the source tree's sample/)")
        ->check(CLI::ExistingDirectory);
    run->callback([options, &exitCode] { exitCode = Run(*options); });
}

}  // namespace storey_app
