#pragma once
// Running setup-pack and other programs the way a user's shell would, with their output captured.
#include <filesystem>
#include <string>
#include <vector>

struct CommandResult {
    int exitCode = -1; // 128 + the signal number for a program killed by a signal
    std::string out;
    std::string err;
};

// Runs command[0] (looked up in PATH) with the rest as arguments and extraEnvironment
// ("NAME=value") added to this process's environment. Standard input is empty; standard output and
// error go to files, so that programs which leave helpers running (Wine) cannot hold the test up.
CommandResult RunCommand(const std::vector<std::string>& command,
                         const std::vector<std::string>& extraEnvironment = {});

// RunCommand with standard error on a pseudo-terminal, as in an interactive shell; err holds what
// the program drew there.
CommandResult RunCommandOnTerminal(const std::vector<std::string>& command);

// The Windows name of a path as Wine shows it, under drive Z:.
std::string WinePath(const std::filesystem::path& path);

// The setup-pack under test with these arguments.
CommandResult RunTool(const std::vector<std::string>& arguments);
