// Hostile packed blocks. Each input runs as it is and, since almost every mutation breaks the CRC,
// once more with its CRC field made to match, so that mutations reach the stored copy and the
// decoder. A success must report the header's size and hold a stored block's bytes; a failure must
// leave the recorded size alone.
#include "pack/crc32.h"
#include "pack/format.h"
#include "pack/packed_block.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Bigger buffers only slow the run and trip the fuzzer's allocation limit.
constexpr std::uint32_t kMaxUnpackedSize = 1u << 20;

void CheckUnpack(const std::uint8_t* block, std::uint32_t length) {
    std::uint32_t before = UnpackedSize();
    const std::uint8_t* result = UnpackBlock(block, length);
    if (result == nullptr) {
        if (UnpackedSize() != before) {
            std::abort();
        }
        return;
    }
    std::uint32_t packedSize = ReadLe32(block + BLOCK_PACKED_SIZE_OFFSET);
    std::uint32_t unpackedSize = ReadLe32(block + BLOCK_UNPACKED_SIZE_OFFSET);
    if (UnpackedSize() != unpackedSize) {
        std::abort();
    }
    if (packedSize == unpackedSize &&
        std::memcmp(result, block + BLOCK_HEADER_SIZE, packedSize) != 0) {
        std::abort();
    }
    ReleaseUnpacked();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitCrc32Table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto length = static_cast<std::uint32_t>(size);
    if (length >= BLOCK_HEADER_SIZE &&
        ReadLe32(data + BLOCK_UNPACKED_SIZE_OFFSET) > kMaxUnpackedSize) {
        return 0;
    }
    CheckUnpack(data, length);

    if (length < BLOCK_HEADER_SIZE) {
        return 0;
    }
    std::uint32_t packedSize = ReadLe32(data + BLOCK_PACKED_SIZE_OFFSET);
    if (packedSize > length - BLOCK_HEADER_SIZE) {
        return 0;
    }
    std::vector<std::uint8_t> fixed(data, data + size);
    std::uint32_t crc = Crc32(fixed.data() + BLOCK_HEADER_SIZE, packedSize);
    for (int i = 0; i < 4; i++) {
        fixed[BLOCK_CRC_OFFSET + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    CheckUnpack(fixed.data(), length);
    return 0;
}
