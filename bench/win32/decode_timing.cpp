// Times the launcher's own DecodeStream, as built for the launcher, on packed blocks read from
// files: every block is decoded once and checked, then the whole set is decoded `rounds` times.
// Prints one line per round (milliseconds for the set) and the bytes of the set.
//
// decode_timing ROUNDS BLOCK...
#include "pack/format.h"
#include "pack/stream_decoder.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// One block ready for decoding: the packed bytes without their header, and a buffer of exactly the
// unpacked size that every round overwrites.
struct Block {
    std::vector<u8> stream;
    std::vector<u8> output;
};

bool ReadBlock(const char* path, Block& block) {
    std::ifstream in(path, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < BLOCK_HEADER_SIZE || ReadLe32(bytes.data()) != BLOCK_SIGNATURE) {
        return false;
    }
    const u32 packed = ReadLe32(bytes.data() + BLOCK_PACKED_SIZE_OFFSET);
    const u32 unpacked = ReadLe32(bytes.data() + BLOCK_UNPACKED_SIZE_OFFSET);
    // The subtraction cannot wrap, as the header size was checked above. Bytes after the packed
    // data are ignored. Equal sizes are refused, because such a block does not count as compressed
    // here.
    if (bytes.size() - BLOCK_HEADER_SIZE < packed || packed == unpacked) {
        return false;
    }
    block.stream.assign(bytes.begin() + BLOCK_HEADER_SIZE,
                        bytes.begin() + BLOCK_HEADER_SIZE + packed);
    block.output.assign(unpacked, 0);
    return true;
}

// Stops at the first block whose decoded length differs from its header's unpacked size; the
// contents are not compared.
bool DecodeAll(std::vector<Block>& blocks) {
    for (Block& b : blocks) {
        const u32 size = static_cast<u32>(b.output.size());
        if (DecodeStream(b.stream.data(), static_cast<u32>(b.stream.size()), b.output.data(),
                         size) != size) {
            return false;
        }
    }
    return true;
}

// 50000 ticks at a frequency of 10000000 per second are 5 ms.
double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: decode_timing ROUNDS BLOCK...\n");
        return 2;
    }
    // Text that is not a number gives 0 rounds, and then only the bytes line is printed.
    const int rounds = std::atoi(argv[1]);
    std::vector<Block> blocks(argc - 2);
    unsigned long long bytes = 0;
    for (int i = 2; i < argc; ++i) {
        if (!ReadBlock(argv[i], blocks[i - 2])) {
            std::fprintf(stderr, "%s: not a compressed packed block\n", argv[i]);
            return 1;
        }
        bytes += blocks[i - 2].output.size();
    }
    // This untimed pass checks every block and touches all buffers before the first round, so the
    // timed calls below can ignore the result.
    if (!DecodeAll(blocks)) {
        std::fprintf(stderr, "a block did not decode to its size\n");
        return 1;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int round = 0; round < rounds; ++round) {
        QueryPerformanceCounter(&start);
        DecodeAll(blocks);
        QueryPerformanceCounter(&end);
        std::printf("round %.3f\n", Milliseconds(start, end, frequency));
    }
    std::printf("bytes %llu\n", bytes);
    return 0;
}
