#pragma once
// Each subcommand of the storey executable lives in its own file and adds
// itself to the command line here. `exitCode` receives the command's result.
#include <CLI/CLI.hpp>

namespace storey_app {

void AddRunCommand(CLI::App& app, int& exitCode);
void AddExecCommand(CLI::App& app, int& exitCode);
void AddPackCommand(CLI::App& app, int& exitCode);
void AddServeCommand(CLI::App& app, int& exitCode);
void AddKeygenCommand(CLI::App& app, int& exitCode);

}  // namespace storey_app
