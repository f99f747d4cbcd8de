// Writes the seed corpora of the pack fuzzers: encoded streams for decode_stream_fuzz and packed
// blocks for unpack_block_fuzz, made by the builder's encoder from a few inputs chosen to reach
// every kind of code (literals of both widths, zero bytes, near and short copies, repeats, far
// offsets, raw runs) and both block kinds.
// Usage: make_seed_corpus CORPUS_DIR
#include "builder/encoder/encoder.h"
#include "builder/encoder/packed_block.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

struct Seed {
    std::string name;
    Bytes content;
};

Bytes Random(size_t size, std::uint32_t state) {
    Bytes bytes(size);
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

Bytes Text(size_t size) {
    static const char* const kWords[] = {"setup ", "file ", "install ", "the ", "of ", "data\n"};
    Bytes bytes;
    for (std::uint32_t i = 0; bytes.size() < size; i = i * 7 + 3) {
        const char* word = kWords[i % 6];
        bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
    }
    bytes.resize(size);
    return bytes;
}

// Values in a narrow band away from zero, as 7-bit literals with a base encode them.
Bytes Band(size_t size) {
    Bytes bytes = Random(size, 7);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(100 + b % 90);
    }
    return bytes;
}

// A random block seen again far behind, so that matches need wide offsets.
Bytes FarRepeat(size_t blockSize, size_t gap) {
    Bytes first = Random(blockSize, 11);
    Bytes bytes = first;
    Bytes filler = Random(gap, 13);
    bytes.insert(bytes.end(), filler.begin(), filler.end());
    bytes.insert(bytes.end(), first.begin(), first.end());
    return bytes;
}

Bytes Sparse(size_t size) {
    Bytes bytes(size, 0);
    for (size_t i = 0; i < size; i += 37) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

std::vector<Seed> Seeds() {
    return {
        {"empty", {}},
        {"one-byte", {'a'}},
        {"short-text", Text(40)},
        {"text", Text(6000)},
        {"run", Bytes(3000, 'a')},
        {"sparse-zeros", Sparse(4000)},
        {"band", Band(3000)},
        {"random", Random(2048, 3)},
        {"far-repeat", FarRepeat(2000, 15000)},
        {"farther-repeat", FarRepeat(1000, 66000)},
    };
}

void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    try {
        fs::path streams = fs::path(argv[1]) / "decode_stream_fuzz";
        fs::path blocks = fs::path(argv[1]) / "unpack_block_fuzz";
        fs::create_directories(streams);
        fs::create_directories(blocks);
        for (const Seed& seed : Seeds()) {
            for (int level : {encoder::kMinLevel, encoder::kMaxLevel}) {
                std::string name = seed.name + "-level" + std::to_string(level);
                encoder::EncoderOptions options{.level = level, .progress = {}, .threads = 0};
                Write(streams / name, encoder::EncodeStream(seed.content, options));
                Write(blocks / name,
                      encoder::MakePackedBlock(seed.content, {.store = false, .encoder = options}));
            }
            Write(blocks / (seed.name + "-stored"),
                  encoder::MakePackedBlock(seed.content, {.store = true, .encoder = {}}));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_seed_corpus: %s\n", e.what());
        return 1;
    }
    return 0;
}
