#include "builder/cli/output_file.h"

#include "builder/cli/tool_error.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

// What the interrupt handler says before the tool ends; written with the system's own call, as
// nothing else may run inside a signal handler.
constexpr char kInterruptedMessage[] = "setup-pack: error: interrupted; no partial file was kept\n";

// Larger writes are split, so that every call's size fits the system's count type.
constexpr std::size_t kLargestWrite = std::size_t(1) << 30;

// Held across a commit's rename: an interrupt then waits (on Windows, its handler thread; on POSIX,
// the blocked signal) until the next file is begun or for good. One body per platform.
void HoldInterrupts();
void LetInterruptsThrough();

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

// Held from just before a complete file loses its deletion mark and takes its place, so that an
// interrupt cannot end the tool between the two and leave it under its temporary name, nor say
// "interrupted" once the new file is in place; and taken for good once the tool has its result.
SRWLOCK commitLock = SRWLOCK_INIT;
bool commitLockHeld = false; // only the main thread takes and gives back the lock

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

void HoldInterrupts() {
    if (!std::exchange(commitLockHeld, true)) {
        AcquireSRWLockExclusive(&commitLock);
    }
}

void LetInterruptsThrough() {
    if (std::exchange(commitLockHeld, false)) {
        ReleaseSRWLockExclusive(&commitLock);
    }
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

// A live run opened its file without sharing it for writing, so the exclusive open fails there.
bool RemoveIfAbandoned(const fs::path& path) {
    HANDLE file = CreateFileW(path.wstring().c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

std::optional<PendingFile> PendingFile::CreateNew(const fs::path& path, const fs::path& shownName) {
    LetInterruptsThrough();
    auto handle = std::make_unique<Handle>(Handle{INVALID_HANDLE_VALUE, path.wstring(), shownName});
    handle->file = CreateFileW(handle->path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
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
    if (handle_ && handle_->file != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_->file);
    }
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        DWORD chunk = DWORD(std::min(bytes.size(), kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(GetLastError()));
        }
        bytes = bytes.subspan(written);
    }
}

void PendingFile::Commit(const fs::path& target, std::optional<fs::perms>) {
    if (!FlushFileBuffers(handle_->file)) {
        FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(GetLastError()));
    }
    HoldInterrupts();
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
    if (problem) {
        FailWithFile(handle_->shownName, problem + SystemMessage(error));
    }
}

#else

namespace {

std::atomic<const char*> pendingPath{nullptr};
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::string SystemMessage(int code) {
    return std::generic_category().message(code);
}

// Removes the file, says so, and lets the signal end the tool with its usual status. The handler
// runs with every interrupt blocked, its own included, so the raised signal stays pending until it
// returns; the disposition was reset to the default on entry, so that is when the signal ends the
// tool.
void OnInterrupt(int signal) {
    if (const char* path = pendingPath.load()) {
        unlink(path);
    }
    ssize_t ignored = write(STDERR_FILENO, kInterruptedMessage, sizeof kInterruptedMessage - 1);
    (void)ignored;
    raise(signal);
}

sigset_t InterruptSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : kInterrupts) {
        sigaddset(&signals, signal);
    }
    return signals;
}

// The mask from before the hold, given back after it, so that signals blocked when the tool was
// started stay blocked.
sigset_t maskBeforeHold;
bool interruptsHeld = false; // only the main thread holds and lets go

void HoldInterrupts() {
    sigset_t interrupts = InterruptSignals();
    if (!std::exchange(interruptsHeld, true)) {
        pthread_sigmask(SIG_BLOCK, &interrupts, &maskBeforeHold);
    }
}

void LetInterruptsThrough() {
    if (std::exchange(interruptsHeld, false)) {
        pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
    }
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
    action.sa_flags = SA_RESETHAND;
    action.sa_mask = InterruptSignals();
    // A signal ignored from the start (nohup, a background job of a script) stays ignored.
    for (int signal : kInterrupts) {
        struct sigaction before = {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

// A live run holds a lock on its file from just after creating it; the caller only asks about files
// older than its own start, which their runs have long since locked.
bool RemoveIfAbandoned(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status = {};
    bool removed = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                   flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

std::optional<PendingFile> PendingFile::CreateNew(const fs::path& path, const fs::path& shownName) {
    LetInterruptsThrough();
    auto handle = std::make_unique<Handle>(Handle{-1, path.string(), shownName});
    // Published before the file exists: an interrupt in between removes a name not there yet.
    pendingPath.store(handle->path.c_str());
    handle->fd = open(handle->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle->fd < 0) {
        int error = errno;
        pendingPath.store(nullptr);
        if (error == EEXIST) {
            return std::nullopt;
        }
        FailWithFile(shownName, "cannot create: " + SystemMessage(error));
    }
    // Tells a later run that this file is not abandoned; a file system without locks only loses
    // that clean-up.
    flock(handle->fd, LOCK_EX | LOCK_NB);
    return PendingFile(std::move(handle));
}

PendingFile::~PendingFile() {
    if (!handle_) {
        return;
    }
    if (handle_->fd >= 0) {
        close(handle_->fd);
        unlink(handle_->path.c_str());
    }
    pendingPath.store(nullptr);
}

void PendingFile::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(handle_->fd, bytes.data(), std::min(bytes.size(), kLargestWrite));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            FailWithFile(handle_->shownName,
                         "cannot write: " + SystemMessage(written < 0 ? errno : ENOSPC));
        }
        bytes = bytes.subspan(std::size_t(written));
    }
}

void PendingFile::Commit(const fs::path& target, std::optional<fs::perms> mode) {
    if (fsync(handle_->fd) != 0) {
        FailWithFile(handle_->shownName, "cannot write: " + SystemMessage(errno));
    }
    if (mode && fchmod(handle_->fd, mode_t(*mode)) != 0) {
        FailWithFile(handle_->shownName, "cannot keep its mode: " + SystemMessage(errno));
    }
    int fd = std::exchange(handle_->fd, -1);
    // Keeps the file locked until it has its name, so that no other run takes it for abandoned.
    int lockHolder = dup(fd);
    HoldInterrupts();
    const char* problem = close(fd) != 0                                       ? "cannot write: "
                          : rename(handle_->path.c_str(), target.c_str()) != 0 ? "cannot replace: "
                                                                               : nullptr;
    int error = errno;
    if (lockHolder >= 0) {
        close(lockHolder);
    }
    if (problem) {
        unlink(handle_->path.c_str());
        FailWithFile(handle_->shownName, problem + SystemMessage(error));
    }
}

#endif

void BlockInterruptsFromHereOn() {
    HoldInterrupts();
}

PendingFile::PendingFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept = default;

} // namespace setup_pack
