#include "tests/builder/tool_run.h"

#include "tests/builder/payload_files.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// How long a stopped build may take to end once let go on; it ends within seconds.
constexpr std::chrono::seconds kEndAfterLetGo{120};

std::string ReadAndRemove(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::filesystem::remove(path);
    return content.str();
}

std::filesystem::path CaptureFile(const char* stream) {
    std::string pattern = std::string(TEST_SCRATCH_DIR) + "/capture-" + stream + "-XXXXXX";
    std::filesystem::create_directories(TEST_SCRATCH_DIR);
    int fd = mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("cannot make a capture file in " TEST_SCRATCH_DIR);
    }
    close(fd);
    return pattern;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The exit code a shell would report for a wait status.
int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
}

// Spawns with stdin from /dev/null, stdout to outPath and stderr to errPath (both opened afresh).
// The interrupt signals start at their default, as from an interactive shell, also when the tests
// run where they are ignored (a background job, nohup).
pid_t Spawn(const std::vector<std::string>& command, const std::vector<std::string>& extra,
            const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        environment.emplace_back(*e);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_RDWR | O_NOCTTY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&interrupts, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &interrupts);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + command[0]);
    }
    return pid;
}

// Where each thread of a process waits, from /proc: the kernel function and the system call.
std::string WhereThreadsWait(pid_t pid) {
    std::string where;
    std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        std::ifstream wchan(task.path() / "wchan");
        std::ifstream syscall(task.path() / "syscall");
        std::string function, call;
        std::getline(wchan, function);
        std::getline(syscall, call);
        where += "\n  thread " + task.path().filename().string() + ": " + function + ", " + call;
    }
    return where;
}

// WaitForExit with a limit: a program that has not ended by then is killed, and the error says
// where its threads were waiting.
int WaitForExitWithin(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            return ExitCodeOf(status);
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("cannot wait for the program");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string where = WhereThreadsWait(pid);
    kill(pid, SIGKILL);
    WaitForExit(pid);
    throw std::runtime_error("the program had not ended " + std::to_string(limit.count()) +
                             " s after it was let go on; its threads waited at:" + where);
}

// Waits until pid has stopped or ended, without reaping it; true when it stopped. A stop is
// reported once every thread has stopped, so the build then makes no more system calls.
bool StoppedOrEnded(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("cannot wait for the program to stop");
        }
    }
    return info.si_code == CLD_STOPPED;
}

} // namespace

namespace {

// What an ended command wrote, with its exit code; its capture files go.
CommandResult Collect(const StartedCommand& started, int exitCode) {
    return {exitCode, ReadAndRemove(started.out), ReadAndRemove(started.err)};
}

StartedCommand Start(const std::vector<std::string>& command,
                     const std::vector<std::string>& extraEnvironment) {
    StartedCommand started{-1, CaptureFile("out"), CaptureFile("err")};
    started.pid = Spawn(command, extraEnvironment, started.out, started.err);
    return started;
}

} // namespace

StartedCommand StartCommand(const std::vector<std::string>& command) {
    return Start(command, {});
}

CommandResult WaitForCommand(const StartedCommand& started) {
    return Collect(started, WaitForExit(started.pid));
}

StoppedBuild StopWhileWriting(const std::vector<std::string>& command,
                              const std::filesystem::path& outputDirectory,
                              const std::function<void(pid_t)>& act) {
    int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, outputDirectory.c_str(), IN_MODIFY) < 0) {
        throw std::runtime_error("cannot watch " + outputDirectory.string());
    }
    StartedCommand started = StartCommand(command);
    pollfd event{watch, POLLIN, 0};
    bool created = poll(&event, 1, 120000) == 1;
    kill(started.pid, SIGSTOP);
    close(watch);
    if (!created) {
        kill(started.pid, SIGKILL);
        WaitForCommand(started);
        throw std::runtime_error("the build wrote nothing in two minutes");
    }
    StoppedBuild stopped;
    stopped.endedBeforeStop = !StoppedOrEnded(started.pid);
    for (const auto& entry : std::filesystem::directory_iterator(outputDirectory)) {
        stopped.namesWhileStopped.push_back(entry.path().filename().string());
    }
    act(started.pid);
    kill(started.pid, SIGCONT);
    stopped.result = Collect(started, WaitForExitWithin(started.pid, kEndAfterLetGo));
    return stopped;
}

std::filesystem::path LargeSparseFile(const std::filesystem::path& path) {
    return SparseFile(path, std::uintmax_t(64) << 20);
}

CommandResult RunCommand(const std::vector<std::string>& command,
                         const std::vector<std::string>& extraEnvironment) {
    return WaitForCommand(Start(command, extraEnvironment));
}

CommandResult RunIn(const std::filesystem::path& directory, std::vector<std::string> command) {
    command.insert(command.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", directory});
    return RunCommand(command);
}

CommandResult RunCommandOnTerminal(const std::vector<std::string>& command) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    std::filesystem::path out = CaptureFile("out");
    CommandResult result;
    pid_t pid = Spawn(command, {}, out, ptsname(master));
    // The terminal's buffer is small: drain it while the program runs. Reading fails with EIO
    // once the program, the only holder of the other side, has ended.
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            result.err.append(buffer, std::size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(master);
    result.exitCode = WaitForExit(pid);
    result.out = ReadAndRemove(out);
    return result;
}

CommandResult RunTool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{SETUP_PACK_TOOL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
}

std::string WinePath(const std::filesystem::path& path) {
    std::string text = "Z:" + std::filesystem::absolute(path).string();
    for (char& c : text) {
        if (c == '/') {
            c = '\\';
        }
    }
    return text;
}
