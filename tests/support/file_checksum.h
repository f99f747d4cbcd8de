#pragma once
// Size and CRC-32 of a file, computed independently of the launcher's own CRC code so that the two
// check each other.
#include <cstdint>
#include <string>

struct FileChecksum {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    bool found = false;
};

std::uint32_t ReferenceCrc32(const void* data, size_t length);
FileChecksum ChecksumFile(const std::string& path);
