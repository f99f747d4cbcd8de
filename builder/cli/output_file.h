#pragma once
// A file being written under a temporary name, and what becomes of it when the tool is stopped
// while it is open: an interrupt (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl+C, Ctrl+Break, closing
// the console) removes it, says so on standard error and ends the tool as the interrupt would
// have, so that no partial file outlives the run. On Windows the file is marked for deletion until
// it is complete, which also covers a termination that no handler sees. One body per platform.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace setup_pack {

// Makes interrupts remove the file being written. Called once, before any file is written.
void RemovePendingFileOnInterrupt();

// Called once the tool has its exit code: interrupts are blocked from then on (a Ctrl+C handler
// waits), so that the code and the messages agree with what was written.
void BlockInterruptsFromHereOn();

// Removes path, a temporary file that an earlier run left when it was killed, unless a live run
// still has it open. Returns whether it was removed.
bool RemoveIfAbandoned(const std::filesystem::path& path);

class PendingFile {
  public:
    // Creates path, which must not exist yet; returns nothing when it does. Throws ToolError naming
    // shownName (the file the user asked for) on any other failure.
    static std::optional<PendingFile> CreateNew(const std::filesystem::path& path,
                                                const std::filesystem::path& shownName);
    // Removes the file unless it was committed.
    ~PendingFile();
    PendingFile(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    PendingFile& operator=(PendingFile&&) = delete;

    void Write(std::span<const std::uint8_t> bytes);

    // Flushes the bytes to the disk, gives the file mode when given one (POSIX permissions; Windows
    // has none to keep) and renames it to target, replacing what is there. Interrupts are held from
    // just before the rename until the next file is created, so that an interrupt that ends the
    // tool always finds the old target in place.
    void Commit(const std::filesystem::path& target, std::optional<std::filesystem::perms> mode);

  private:
    struct Handle;
    explicit PendingFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace setup_pack
