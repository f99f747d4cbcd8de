// Writes a packed block for test setup images, optionally damaged in one chosen way, so that the
// Win32 tests can check how the launcher treats each kind of fault.
//
// make-test-block stored|compressed [DAMAGE] IN OUT
//   DAMAGE: flip-packed-byte | flip-crc | bad-signature | bad-stream-checksum
#include "builder/bytes/byte_fields.h"
#include "builder/encoder/packed_block.h"
#include "pack/crc32.h"
#include "pack/format.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

static Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

static void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

static void RefreshCrc(Bytes& block) {
    std::uint32_t packed = ReadLe32(block.data() + BLOCK_PACKED_SIZE_OFFSET);
    bytes::WriteLe32(block, BLOCK_CRC_OFFSET, Crc32(block.data() + BLOCK_HEADER_SIZE, packed));
}

// A stored or a compressed block; asking for a compressed one of content that does not compress
// is an error, since the test would then check something else than it says.
static Bytes MakeTestBlock(const Bytes& content, const std::string& kind) {
    if (kind != "stored" && kind != "compressed") {
        throw std::runtime_error("unknown kind " + kind);
    }
    encoder::BlockOptions options;
    options.store = kind == "stored";
    Bytes block = encoder::MakePackedBlock(content, options);
    bool stored = ReadLe32(block.data() + BLOCK_PACKED_SIZE_OFFSET) ==
                  ReadLe32(block.data() + BLOCK_UNPACKED_SIZE_OFFSET);
    if (stored != options.store) {
        throw std::runtime_error("content does not compress");
    }
    return block;
}

static void Damage(Bytes& block, const std::string& how) {
    if (how == "flip-packed-byte") {
        block[BLOCK_HEADER_SIZE + (block.size() - BLOCK_HEADER_SIZE) / 2] ^= 0x01;
    } else if (how == "flip-crc") {
        block[BLOCK_CRC_OFFSET] ^= 0x80;
    } else if (how == "bad-signature") {
        block[0] = 'P';
    } else if (how == "bad-stream-checksum") {
        block[BLOCK_HEADER_SIZE + STREAM_CHECKSUM_OFFSET] ^= 0x01;
        RefreshCrc(block); // only the stream's own checksum is wrong
    } else {
        throw std::runtime_error("unknown damage " + how);
    }
}

int main(int argc, char** argv) {
    try {
        if (argc != 4 && argc != 5) {
            throw std::runtime_error("usage: make-test-block stored|compressed [DAMAGE] IN OUT");
        }
        std::string kind = argv[1];
        InitCrc32Table();
        Bytes content = ReadAll(argv[argc - 2]);
        Bytes block = MakeTestBlock(content, kind);
        if (argc == 5) {
            Damage(block, argv[2]);
        }
        WriteAll(argv[argc - 1], block);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-test-block: %s\n", e.what());
        return 1;
    }
}
