// storey: the player and its content tools.
//   storey run     boot the player (entry scene -> hot update -> scripts)
//   storey pack    build content from a source tree
//   storey serve   serve a content folder on 127.0.0.1
//   storey exec    run a Lua file inside the initialised framework
//   storey keygen  make a key pair for signing content
#include <CLI/CLI.hpp>

#include <iostream>

#include "Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"Storey: boots the game, keeps its content up to date and hosts its Lua scripts"};
    app.set_version_flag("--version", std::string("storey ") + STOREY_VERSION);
    app.require_subcommand(0, 1);

    int exitCode = 0;
    storey_app::AddRunCommand(app, exitCode);
    storey_app::AddExecCommand(app, exitCode);
    storey_app::AddPackCommand(app, exitCode);
    storey_app::AddServeCommand(app, exitCode);
    storey_app::AddKeygenCommand(app, exitCode);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (app.get_subcommands().empty()) {
        std::cout << app.help();
        return 0;
    }
    return exitCode;
}
