#include "tests/support/file_checksum.h"

#include <cstdio>

// Bit by bit, without a table: slow, and obviously the plain definition. The register is passed
// on uncomplemented, so that a file can be summed a piece at a time.
static std::uint32_t UpdateCrc32(std::uint32_t crc, const unsigned char* p, size_t length) {
    for (size_t i = 0; i < length; i++) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc;
}

std::uint32_t ReferenceCrc32(const void* data, size_t length) {
    return ~UpdateCrc32(0xFFFFFFFFu, static_cast<const unsigned char*>(data), length);
}

// A piece at a time: a file of a gigabyte and more never has to fit the 32-bit address space.
FileChecksum ChecksumFile(const std::string& path) {
    FileChecksum result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return result;
    }
    static unsigned char chunk[1 << 20];
    std::uint32_t crc = 0xFFFFFFFFu;
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        crc = UpdateCrc32(crc, chunk, n);
        result.size += n;
    }
    std::fclose(file);
    result.found = true;
    result.crc32 = ~crc;
    return result;
}
