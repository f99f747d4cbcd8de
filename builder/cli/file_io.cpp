#include "builder/cli/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "builder/cli/output_file.h"
#include "builder/cli/tool_error.h"

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

std::string LastSystemError() {
    return std::generic_category().message(errno);
}

std::uintmax_t CheckedFileSize(const fs::path& path, std::uintmax_t sizeLimit) {
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        FailWithFile(path, "no such file");
    if (fs::is_directory(status))
        FailWithFile(path, "is a directory, not a file");
    if (!fs::is_regular_file(status))
        FailWithFile(path, "is not a regular file");
    std::uintmax_t size = fs::file_size(path, error);
    if (error)
        FailWithFile(path, "cannot read its size: " + error.message());
    if (size > sizeLimit)
        FailWithFile(path, "too large: " + std::to_string(size) +
                               " bytes, more than the format's 32-bit sizes allow (at most " +
                               std::to_string(sizeLimit) + ")");
    return size;
}

// A fresh file beside target that no other run picks: the random part keeps two runs building the
// same output from clobbering each other's temporary file, and creating it exclusively settles a
// collision that happens anyway.
PendingFile CreateFileBeside(const fs::path& target, const fs::path& shownName) {
    std::random_device entropy;
    std::uniform_int_distribution<std::uint64_t> pick;
    for (;;) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", (unsigned long long)pick(entropy));
        fs::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + "." + suffix + ".tmp");
        if (std::optional<PendingFile> file = PendingFile::CreateNew(candidate, shownName))
            return std::move(*file);
    }
}

// The permissions of the file that is being replaced, so that an executable output stays one.
std::optional<fs::perms> ModeToKeep(const fs::path& target) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(target, error);
    if (error || !fs::is_regular_file(status))
        return std::nullopt;
    return status.permissions();
}

// Where an output given as a symbolic link goes: the file it names, so that the link stays.
fs::path FollowOutputLink(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)))
        return path;
    fs::path target = fs::canonical(path, error);
    if (error)
        FailWithFile(path, "is a symbolic link to " + fs::read_symlink(path, error).string() +
                               ", which does not exist; not writing through it");
    return target;
}

// A read that did not give exactly the size the file had when opened, or found more after it: the
// file changed meanwhile, and packing a mix of its old and new content would ship neither.
void CheckSizeUnchanged(std::ifstream& in, const fs::path& path, std::uintmax_t size) {
    std::uintmax_t read = std::uintmax_t(in.gcount());
    if (read == size && in.peek() == std::ifstream::traits_type::eof())
        return;
    if (in.bad())
        FailWithFile(path, "cannot read: " + LastSystemError());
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

Bytes ReadWholeFile(const fs::path& path, std::uintmax_t sizeLimit) {
    std::uintmax_t size = CheckedFileSize(path, sizeLimit);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailWithFile(path, "cannot open: " + LastSystemError());
    Bytes content(size);
    in.read(reinterpret_cast<char*>(content.data()), std::streamsize(size));
    CheckSizeUnchanged(in, path, size);
    return content;
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    ReplaceFile(path, bytes, path);
}

void WriteOutputFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    ReplaceFile(FollowOutputLink(path), bytes, path);
}

} // namespace setup_pack
