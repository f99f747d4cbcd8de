#include "builder/cli/file_io.h"

#include "builder/cli/messages.h"
#include "builder/cli/output_file.h"
#include "builder/cli/path_text.h"
#include "builder/cli/tool_error.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

std::string LastSystemError() {
    return std::generic_category().message(errno);
}

// Temporary files of earlier runs are only taken for abandoned when they are older than this run.
const fs::file_time_type kRunStart = fs::file_time_type::clock::now();

// The longest file name that common file systems take (bytes on Linux, UTF-16 units on Windows).
constexpr std::size_t kLongestFileName = 255;
constexpr std::size_t kRandomDigits = 16;
constexpr std::string_view kTemporaryEnd = ".tmp";

std::string Hex(std::uint64_t value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llx", digits, (unsigned long long)value);
    return text;
}

// What every temporary name for target starts with: ".NAME.HASH.", the name cut short (at a
// character's start) where the whole temporary name would be too long, the hash of the whole name
// telling apart outputs whose names begin alike.
std::string TemporaryStem(const fs::path& target) {
    const std::string name = PathText(target.filename());
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    constexpr std::size_t kRoom =
        kLongestFileName - (1 + 1 + 8 + 1 + kRandomDigits) - kTemporaryEnd.size();
    std::size_t kept = std::min(name.size(), kRoom);
    while (kept > 0 && kept < name.size() &&
           (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return "." + name.substr(0, kept) + "." + Hex(hash, 8) + ".";
}

bool IsTemporaryName(const std::string& name, const std::string& stem) {
    return name.size() == stem.size() + kRandomDigits + kTemporaryEnd.size() &&
           name.starts_with(stem) && name.ends_with(kTemporaryEnd);
}

// A run that was killed (SIGKILL, a power cut) leaves its temporary file behind; the next run for
// the same output removes it, unless it is new or still open in a live run.
void RemoveAbandonedFiles(const fs::path& target, const std::string& stem) {
    const fs::path directory = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (!IsTemporaryName(PathText(it->path().filename()), stem)) {
            continue;
        }
        std::error_code timeError;
        if (fs::last_write_time(it->path(), timeError) < kRunStart && !timeError &&
            RemoveIfAbandoned(it->path())) {
            PrintWarning(PathText(it->path()) +
                         ": removed; a temporary file left by a run that was stopped");
        }
    }
}

// A fresh file beside target that no other run picks: the random part keeps two runs building the
// same output from clobbering each other's temporary file, and creating it exclusively settles a
// collision that happens anyway.
PendingFile CreateFileBeside(const fs::path& target, const fs::path& shownName) {
    const std::string stem = TemporaryStem(target);
    RemoveAbandonedFiles(target, stem);
    std::random_device entropy;
    std::uniform_int_distribution<std::uint64_t> pick;
    for (;;) {
        fs::path candidate = target;
        candidate.replace_filename(
            PathFromText(stem + Hex(pick(entropy), kRandomDigits) + std::string(kTemporaryEnd)));
        if (std::optional<PendingFile> file = PendingFile::CreateNew(candidate, shownName)) {
            return std::move(*file);
        }
    }
}

const char* FileKind(const fs::file_status& status) {
    switch (status.type()) {
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::character:
    case fs::file_type::block:
        return "a device";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a file";
    }
}

// Replacing a device, FIFO, socket or directory with a regular file (a build run as root with
// -o /dev/null) would break what the name stood for.
void RefuseNonRegularOutput(const fs::path& target, const fs::path& shownName) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        FailWithFile(shownName, std::string("not a regular file but ") + FileKind(status) +
                                    "; only a regular file is replaced");
    }
}

// The permissions of the file that is being replaced, so that an executable output stays one.
std::optional<fs::perms> ModeToKeep(const fs::path& target) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(target, error);
    if (error || !fs::is_regular_file(status)) {
        return std::nullopt;
    }
    return status.permissions();
}

// Where an output given as a symbolic link goes: the file it names, so that the link stays.
fs::path FollowOutputLink(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return path;
    }
    fs::path target = fs::canonical(path, error);
    if (error) {
        FailWithFile(path, "is a symbolic link to " + PathText(fs::read_symlink(path, error)) +
                               ", which does not exist; not writing through it");
    }
    return target;
}

// A read that did not give exactly the size the file had when opened, or found more after it: the
// file changed meanwhile, and packing a mix of its old and new content would ship neither.
void CheckSizeUnchanged(std::ifstream& in, const fs::path& path, std::uintmax_t size) {
    std::uintmax_t read = std::uintmax_t(in.gcount());
    if (read == size && in.peek() == std::ifstream::traits_type::eof()) {
        return;
    }
    if (in.bad()) {
        FailWithFile(path, "cannot read: " + LastSystemError());
    }
    FailWithFile(path, "changed size while being read: " + std::to_string(size) +
                           " bytes when opened, " +
                           (read < size ? "only " + std::to_string(read) + " could be read"
                                        : std::string("more found after them")) +
                           "; not packed");
}

// Messages name shownName: the temporary file is no name the user gave.
void ReplaceFile(const fs::path& path, std::span<const std::uint8_t> bytes,
                 const fs::path& shownName) {
    PendingFile file = CreateFileBeside(path, shownName);
    file.Write(bytes);
    file.Commit(path, ModeToKeep(path));
}

} // namespace

std::uintmax_t CheckedFileSize(const fs::path& path, std::uintmax_t sizeLimit) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        FailWithFile(path, "no such file");
    }
    if (fs::is_directory(status)) {
        FailWithFile(path, "is a directory, not a file");
    }
    if (!fs::is_regular_file(status)) {
        FailWithFile(path, "is not a regular file");
    }
    std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        FailWithFile(path, "cannot read its size: " + error.message());
    }
    if (size > sizeLimit) {
        FailWithFile(path, "too large: " + std::to_string(size) +
                               " bytes, more than the format's 32-bit sizes allow (at most " +
                               std::to_string(sizeLimit) + ")");
    }
    return size;
}

Bytes ReadWholeFile(const fs::path& path, std::uintmax_t sizeLimit) {
    Bytes content(CheckedFileSize(path, sizeLimit));
    ReadFileInto(path, content);
    return content;
}

void ReadFileInto(const fs::path& path, std::span<std::uint8_t> destination) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FailWithFile(path, "cannot open: " + LastSystemError());
    }
    in.read(reinterpret_cast<char*>(destination.data()), std::streamsize(destination.size()));
    CheckSizeUnchanged(in, path, destination.size());
}

Bytes ReadFileStart(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FailWithFile(path, "cannot open: " + LastSystemError());
    }
    Bytes start(count);
    in.read(reinterpret_cast<char*>(start.data()), std::streamsize(count));
    if (std::size_t(in.gcount()) != count) {
        FailWithFile(path, "cannot read: " + LastSystemError());
    }
    return start;
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    ReplaceFile(path, bytes, path);
}

void WriteOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const fs::path target = FollowOutputLink(path);
    RefuseNonRegularOutput(target, path);
    ReplaceFile(target, bytes, path);
}

} // namespace setup_pack
