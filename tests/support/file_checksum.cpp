#include "tests/support/file_checksum.h"

#include <cstdio>
#include <vector>

// Bit by bit, without a table: slow, and obviously the plain definition.
uint32_t ReferenceCrc32(const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

FileChecksum ChecksumFile(const std::string& path) {
    FileChecksum result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return result;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    result.found = true;
    result.size = bytes.size();
    result.crc32 = ReferenceCrc32(bytes.data(), bytes.size());
    return result;
}
