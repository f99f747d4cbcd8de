/*
 * Decode runs DecodeStream into the middle of a larger buffer, checks the bytes on both sides and
 * returns the middle; Leaves builds the buffer to compare it with.
 */
#include "tests/pack/decode_harness.h"

#include "pack/stream_decoder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr size_t kGuardSize = 64;
constexpr std::uint8_t kGuard = 0x5A;

} // namespace

Decoded Decode(const Bytes& stream, std::uint32_t capacity) {
    // An array has no spare capacity after the last byte, as a vector might.
    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[stream.size()]);
    std::copy(stream.begin(), stream.end(), input.get());
    // For capacity 6 this is 134 bytes: 64 guards, 6 markers, 64 guards.
    Bytes fenced(kGuardSize + capacity + kGuardSize, kGuard);
    std::fill_n(fenced.begin() + kGuardSize, capacity, kUnwritten);

    std::uint32_t returned = DecodeStream(input.get(), static_cast<std::uint32_t>(stream.size()),
                                          fenced.data() + kGuardSize, capacity);

    auto first = fenced.begin() + kGuardSize;
    EXPECT_TRUE(std::all_of(fenced.begin(), first, [](std::uint8_t b) { return b == kGuard; }))
        << "wrote before the buffer";
    EXPECT_TRUE(std::all_of(first + capacity, fenced.end(), [](std::uint8_t b) {
        return b == kGuard;
    })) << "wrote past the capacity";
    return Decoded{returned, Bytes(first, first + capacity)};
}

Bytes Leaves(const Bytes& written, std::uint32_t capacity) {
    Bytes buffer(capacity, kUnwritten);
    // The written bytes must not outnumber capacity, since the copy does not check.
    std::copy(written.begin(), written.end(), buffer.begin());
    return buffer;
}
