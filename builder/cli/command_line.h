#pragma once
// The command line: four subcommands, their options, and the help text that documents them.
#include "builder/cli/commands.h"

#include <CLI/CLI.hpp>

namespace setup_pack {

// Where the parsed options land; CLI11 keeps references into it, so it must outlive parsing.
struct CommandLine {
    BuildOptions build;
    ListOptions list;
    VerifyOptions verify;
    ExtractOptions extract;
    CLI::App* buildCommand = nullptr;
    CLI::App* listCommand = nullptr;
    CLI::App* verifyCommand = nullptr;
    CLI::App* extractCommand = nullptr;
};

void DeclareCommandLine(CLI::App& app, CommandLine& line);

// Runs the one subcommand that was given; returns its exit code.
int RunChosenCommand(const CommandLine& line);

} // namespace setup_pack
