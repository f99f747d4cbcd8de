#pragma once
// Whole-file reads and writes. Writes never leave a partial or half-replaced file behind: the bytes
// go to a temporary file beside the target, which is flushed to the disk and renamed into place
// only once complete, with the permissions of the file it replaces; an interrupt removes it, and
// the next write of the same target removes one that a killed run left.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace setup_pack {

using Bytes = std::vector<std::uint8_t>;

// Every size in the image and payload formats is 32-bit: no file the tool reads can be longer.
inline constexpr std::uintmax_t kLargestFormatSize = 0xFFFFFFFFu;

// The size of a regular file, with the checks of ReadWholeFile.
std::uintmax_t CheckedFileSize(const std::filesystem::path& path, std::uintmax_t sizeLimit);

// Reads the file into destination, which must be exactly its size: a file that has grown or shrunk
// since its size was taken throws ToolError, as do open and read errors.
void ReadFileInto(const std::filesystem::path& path, std::span<std::uint8_t> destination);

// The first count bytes of a file at least that long; throws ToolError as ReadFileInto.
Bytes ReadFileStart(const std::filesystem::path& path, std::size_t count);

// The whole content of a regular file. Throws ToolError naming the file when it is missing, not a
// regular file, unreadable, larger than sizeLimit bytes (checked before anything is read), or
// changes size while it is read.
Bytes ReadWholeFile(const std::filesystem::path& path, std::uintmax_t sizeLimit);

// Replaces (or creates) path with exactly these bytes. Throws ToolError naming the file on failure,
// after removing the temporary file.
// A symbolic link at path is replaced like a file.
void WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// WriteFileAtomically for the file a user names as the output: a symbolic link there is written
// through, replacing the file it names and keeping the link; one that names no file is refused, and
// so is a name that holds anything but a regular file.
void WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace setup_pack
