// Hostile streams against the decoder. Besides staying inside its buffers (the sanitizers watch the
// input, guard bytes watch the output), decoding must behave as if it read bit by bit and wrote
// byte by byte: it returns what the plain reference decoder returns and leaves the same bytes, and
// with a smaller capacity it writes exactly the first bytes that a larger capacity gets, and it can
// only succeed with the same result.
#include "fuzz/reference_decoder.h"
#include "pack/format.h"
#include "pack/stream_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Large enough for every seed, small enough to keep a run fast.
constexpr std::uint32_t kMaxCapacity = 1u << 18;
constexpr size_t kGuardSize = 32;
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::uint8_t kUnwritten = 0x3C;

struct Outcome {
    std::uint32_t returned;
    std::vector<std::uint8_t> buffer;
};

using Decoder = std::uint32_t (*)(const std::uint8_t*, std::uint32_t, std::uint8_t*, std::uint32_t);

Outcome DecodeFenced(const std::uint8_t* stream, std::uint32_t length, std::uint32_t capacity,
                     Decoder decode = DecodeStream) {
    std::vector<std::uint8_t> fenced(kGuardSize + capacity + kGuardSize, kGuard);
    auto first = fenced.begin() + kGuardSize;
    std::fill_n(first, capacity, kUnwritten);
    std::uint32_t returned = decode(stream, length, &*first, capacity);
    auto isGuard = [](std::uint8_t b) { return b == kGuard; };
    if (returned > capacity || !std::all_of(fenced.begin(), first, isGuard) ||
        !std::all_of(first + capacity, fenced.end(), isGuard)) {
        std::abort();
    }
    return Outcome{returned, std::vector<std::uint8_t>(first, first + capacity)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    auto length = static_cast<std::uint32_t>(size);
    std::uint32_t declared =
        length >= STREAM_HEADER_SIZE ? ReadLe32(data + STREAM_DECLARED_SIZE_OFFSET) : 0;
    std::uint32_t capacity = std::min(declared, kMaxCapacity);
    Outcome full = DecodeFenced(data, length, capacity);
    Outcome reference = DecodeFenced(data, length, capacity, ReferenceDecodeStream);
    if (full.returned != reference.returned || full.buffer != reference.buffer) {
        std::abort();
    }

    // One byte short of a success must fail at the last byte; otherwise try half the room.
    std::uint32_t smaller = full.returned != 0 ? full.returned - 1 : capacity / 2;
    Outcome part = DecodeFenced(data, length, smaller);
    if (!std::equal(part.buffer.begin(), part.buffer.end(), full.buffer.begin())) {
        std::abort();
    }
    if (part.returned != 0 && part.returned != full.returned) {
        std::abort();
    }
    return 0;
}
