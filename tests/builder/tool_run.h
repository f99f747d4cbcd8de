#pragma once
// Running setup-pack and other programs the way a user's shell would, with their output captured.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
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

// Runs command in directory, as a user in a shell there would.
CommandResult RunIn(const std::filesystem::path& directory, std::vector<std::string> command);

// A program started by StartCommand and not yet waited for.
struct StartedCommand {
    pid_t pid = -1;
    std::filesystem::path out;
    std::filesystem::path err;
};

// RunCommand in two halves, for tests that act on the program while it runs.
StartedCommand StartCommand(const std::vector<std::string>& command);
CommandResult WaitForCommand(const StartedCommand& started);

// What a build showed that was stopped (SIGSTOP) as soon as it wrote to a file in
// outputDirectory, then acted on, then let go on (SIGCONT) to its end. The stop takes hold a
// while after it is sent, and a build may end first; either way outputDirectory no longer changes
// by the build's doing while it is listed and acted on.
struct StoppedBuild {
    std::vector<std::string> namesWhileStopped; // what outputDirectory held meanwhile
    bool endedBeforeStop = false;               // the build had ended before the stop took hold
    CommandResult result;
};

// Throws when the build writes nothing within two minutes, or has not ended two minutes after it
// was let go on (then it is killed, and the error says where its threads were waiting). act is
// called in both cases; the process it is given has not been waited for yet, so its id is not
// taken by another.
StoppedBuild StopWhileWriting(const std::vector<std::string>& command,
                              const std::filesystem::path& outputDirectory,
                              const std::function<void(pid_t)>& act);

// Zeros that cost no disk to read but take a while to write out: the window that tests stop a
// build in. Returns path.
std::filesystem::path LargeSparseFile(const std::filesystem::path& path);

// RunCommand with standard error on a pseudo-terminal, as in an interactive shell; err holds what
// the program drew there.
CommandResult RunCommandOnTerminal(const std::vector<std::string>& command);

// The Windows name of a path as Wine shows it, under drive Z:.
std::string WinePath(const std::filesystem::path& path);

// The setup-pack under test with these arguments.
CommandResult RunTool(const std::vector<std::string>& arguments);
