#include "builder/cli/output_file.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <utility>

#include "builder/cli/tool_error.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// What the interrupt handler says before the tool ends; written with the system's own call, as
// nothing else may run inside a signal handler.
constexpr char kInterruptedMessage[] = "setup-pack: error: interrupted; no partial file was kept\n";

// Larger writes are split, so that every call's size fits the system's count type.
constexpr std::size_t kLargestWrite = std::size_t(1) << 30;

} // namespace

#ifdef _WIN32

namespace {

std::string SystemMessage(DWORD code) {
    return std::system_category().message(int(code));
}

// Marks the open file to be deleted when its last handle closes, or takes the mark back.
bool MarkForDeletion(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Held while a complete file loses its deletion mark and takes its place, so that an interrupt
// cannot end the tool between the two and leave it under its temporary name; and taken for good
// once the tool has its result, so that an interrupt cannot then change it.
SRWLOCK commitLock = SRWLOCK_INIT;

// Runs on a thread of its own while the main thread may be writing. The file being written is
// marked for deletion until it is complete, so ending the process removes it: this way even a
// termination that no handler sees (TerminateProcess, or Wine's SIGTERM) leaves nothing behind.
// The process is terminated rather than exited: exiting runs the libraries' shutdown code after
// the other threads were stopped wherever they were, and that code can wait for ever for a lock
// one of them held.
BOOL WINAPI OnConsoleEvent(DWORD) {
    AcquireSRWLockExclusive(&commitLock); // kept: the process ends with it
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kInterruptedMessage, sizeof kInterruptedMessage - 1,
              &written, nullptr);
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

} // namespace

struct PendingFile::Handle {
    HANDLE file;
    std::wstring path;
    fs::path shownName;
};

void RemovePendingFileOnInterrupt() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void IgnoreInterruptsFromHereOn() {
    AcquireSRWLockExclusive(&commitLock); // kept: the process ends with it
}

std::optional<PendingFile> PendingFile::CreateNew(const fs::path& path, const fs::path& shownName) {
    auto handle = std::make_unique<Handle>(Handle{INVALID_HANDLE_VALUE, path.wstring(), shownName});
    handle->file = CreateFileW(handle->path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return std::nullopt;
        FailWithFile(shownName, "cannot create: " + SystemMessage(error));
    }
    if (!MarkForDeletion(handle->file, true)) {
        DWORD error = GetLastError();
        CloseHandle(handle->file);
        DeleteFileW(handle->path.c_str());
        FailWithFile(shownName, "cannot create: " + SystemMessage(error));
    }
    return PendingFile(std::move(handle));
}

PendingFile::~PendingFile() {
    if (handle_ && handle_->file != INVALID_HANDLE_VALUE)
        CloseHandle(handle_->file);
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        DWORD chunk = DWORD(std::min(bytes.size(), kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr) || written == 0)
            FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(GetLastError()));
        bytes = bytes.subspan(written);
    }
}

void PendingFile::Commit(const fs::path& target, std::optional<fs::perms>) {
    if (!FlushFileBuffers(handle_->file))
        FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(GetLastError()));
    AcquireSRWLockExclusive(&commitLock);
    const char* problem = nullptr;
    DWORD error = 0;
    if (!MarkForDeletion(handle_->file, false)) {
        problem = "cannot write: ";
        error = GetLastError();
    } else {
        CloseHandle(std::exchange(handle_->file, INVALID_HANDLE_VALUE));
        if (!MoveFileExW(handle_->path.c_str(), target.wstring().c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            problem = "cannot replace: ";
            error = GetLastError();
            DeleteFileW(handle_->path.c_str());
        }
    }
    ReleaseSRWLockExclusive(&commitLock);
    if (problem)
        FailWithFile(handle_->shownName, problem + SystemMessage(error));
}

#else

namespace {

std::atomic<const char*> pendingPath{nullptr};
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::string SystemMessage(int code) {
    return std::generic_category().message(code);
}

// Removes the file, says so, and lets the signal end the tool with its usual status: the handler
// was installed to run once and not to block its own signal.
void OnInterrupt(int signal) {
    if (const char* path = pendingPath.load())
        unlink(path);
    ssize_t ignored = write(STDERR_FILENO, kInterruptedMessage, sizeof kInterruptedMessage - 1);
    (void)ignored;
    raise(signal);
}

sigset_t InterruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kInterrupts)
        sigaddset(&signals, signal);
    return signals;
}

} // namespace

struct PendingFile::Handle {
    int fd;
    std::string path;
    fs::path shownName;
};

void RemovePendingFileOnInterrupt() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    action.sa_mask = InterruptSignals();
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    for (int signal : kInterrupts) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

void IgnoreInterruptsFromHereOn() {
    sigset_t interrupts = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
}

std::optional<PendingFile> PendingFile::CreateNew(const fs::path& path, const fs::path& shownName) {
    auto handle = std::make_unique<Handle>(Handle{-1, path.string(), shownName});
    // Published before the file exists: an interrupt in between removes a name not there yet.
    pendingPath.store(handle->path.c_str());
    handle->fd = open(handle->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle->fd < 0) {
        int error = errno;
        pendingPath.store(nullptr);
        if (error == EEXIST)
            return std::nullopt;
        FailWithFile(shownName, "cannot create: " + SystemMessage(error));
    }
    return PendingFile(std::move(handle));
}

PendingFile::~PendingFile() {
    if (!handle_)
        return;
    if (handle_->fd >= 0) {
        close(handle_->fd);
        unlink(handle_->path.c_str());
    }
    pendingPath.store(nullptr);
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(handle_->fd, bytes.data(), std::min(bytes.size(), kLargestWrite));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            FailWithFile(handle_->shownName,
                         "cannot write: " + SystemMessage(written < 0 ? errno : ENOSPC));
        bytes = bytes.subspan(std::size_t(written));
    }
}

void PendingFile::Commit(const fs::path& target, std::optional<fs::perms> mode) {
    if (fsync(handle_->fd) != 0)
        FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(errno));
    if (mode && fchmod(handle_->fd, mode_t(*mode)) != 0)
        FailWithFile(handle_->shownName, "cannot keep its mode: " + SystemMessage(errno));
    int fd = std::exchange(handle_->fd, -1);
    const char* problem = close(fd) != 0                                       ? "cannot write: "
                          : rename(handle_->path.c_str(), target.c_str()) != 0 ? "cannot replace: "
                                                                               : nullptr;
    if (problem) {
        int error = errno;
        unlink(handle_->path.c_str());
        FailWithFile(handle_->shownName, problem + SystemMessage(error));
    }
}

#endif

PendingFile::PendingFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept = default;

} // namespace setup_pack
