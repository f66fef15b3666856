#include <memory>

#include "Commands.h"
#include "engine/core/Log.h"

namespace storey_app {

namespace {
struct RunOptions {
    int frames = 10;
};
}  // namespace

void AddRunCommand(CLI::App& app, int& exitCode) {
    auto options = std::make_shared<RunOptions>();
    auto* run = app.add_subcommand("run", "Boot the player and run the sample game");
    run->add_option("--frames", options->frames, "Number of frames to run")->check(CLI::PositiveNumber);
    run->callback([options, &exitCode] {
        engine::Log::Info("storey run: engine booted");
        exitCode = 0;
    });
}

}  // namespace storey_app
