#include "builder/cli/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "builder/cli/tool_error.h"

namespace setup_pack {
namespace fs = std::filesystem;

namespace {

std::string LastSystemError() {
    return std::generic_category().message(errno);
}

// A name beside target that no other run picks: the random part keeps two runs building the
// same output from clobbering each other's temporary file.
fs::path TemporaryNameBeside(const fs::path& target) {
    std::random_device entropy;
    std::uniform_int_distribution<std::uint64_t> pick;
    for (;;) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", (unsigned long long)pick(entropy));
        fs::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + "." + suffix + ".tmp");
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate;
    }
}

// Messages name the target: the temporary file is no name the user gave.
void WriteTemporaryFile(const fs::path& temporary, const fs::path& target,
                        std::span<const std::uint8_t> bytes) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
        FailWithFile(target, "cannot create: " + LastSystemError());
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out)
        FailWithFile(target, "cannot write: " + LastSystemError());
}

} // namespace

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

Bytes ReadWholeFile(const fs::path& path, std::uintmax_t sizeLimit) {
    Bytes content(CheckedFileSize(path, sizeLimit));
    ReadFileInto(path, content);
    return content;
}

void ReadFileInto(const fs::path& path, std::span<std::uint8_t> destination) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FailWithFile(path, "cannot open: " + LastSystemError());
    in.read(reinterpret_cast<char*>(destination.data()), std::streamsize(destination.size()));
    if (std::uintmax_t(in.gcount()) != destination.size() || in.peek() != EOF)
        FailWithFile(path, "cannot read: " + LastSystemError() +
                               " (or its size changed while it was read)");
}

void WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path temporary = TemporaryNameBeside(path);
    try {
        WriteTemporaryFile(temporary, path, bytes);
        std::error_code error;
        fs::rename(temporary, path, error);
        if (error)
            FailWithFile(path, "cannot replace: " + error.message());
    } catch (...) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace setup_pack
