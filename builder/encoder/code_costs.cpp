#include "builder/encoder/code_costs.h"

#include "builder/encoder/byte_match.h"

namespace encoder {

namespace {

constexpr std::uint32_t kWordBytes = sizeof(std::uint64_t);
constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
// Of the word that ends kWordBytes before a position, the bytes within the near distances.
constexpr std::uint64_t kFartherNearBytes = ~std::uint64_t{0}
                                            << (8 * (2 * kWordBytes - STREAM_NEAR_MAX_DISTANCE));
static_assert(STREAM_NEAR_MAX_DISTANCE > kWordBytes && STREAM_NEAR_MAX_DISTANCE <= 2 * kWordBytes);

// The top bit of each byte of word that is zero, and no other bit: no carry crosses a byte.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits);
}

// How many bytes back from the word's top byte the first flagged one lies, counted from 1.
std::uint32_t DistanceFromTop(std::uint64_t flags) {
    return static_cast<std::uint32_t>(std::countl_zero(flags)) / 8 + 1;
}

} // namespace

// Every position asks once or more, so the near bytes are compared a word at a time, the nearest
// (highest in a little-endian word) first.
std::uint32_t NearDistance(std::span<const std::uint8_t> input, std::uint32_t pos) {
    if (pos < 2 * kWordBytes) {
        for (std::uint32_t distance = 1; distance <= std::min(pos, STREAM_NEAR_MAX_DISTANCE);
             ++distance) {
            if (input[pos - distance] == input[pos]) {
                return distance;
            }
        }
        return 0;
    }
    std::uint64_t pattern = kEveryByte * input[pos];
    const std::uint8_t* before = &input[pos];
    if (std::uint64_t near = ZeroBytes(Load<std::uint64_t>(before - kWordBytes) ^ pattern)) {
        return DistanceFromTop(near);
    }
    std::uint64_t farther =
        ZeroBytes(Load<std::uint64_t>(before - 2 * kWordBytes) ^ pattern) & kFartherNearBytes;
    return farther != 0 ? kWordBytes + DistanceFromTop(farther) : 0;
}

} // namespace encoder
