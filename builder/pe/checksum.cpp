#include "builder/pe/checksum.h"

namespace pe::detail {

namespace {

constexpr std::uint64_t kChecksumFieldSize = 4;

std::uint32_t FoldCarries(std::uint64_t sum) {
    while (sum > UINT16_MAX) {
        sum = (sum & UINT16_MAX) + (sum >> 16);
    }
    return static_cast<std::uint32_t>(sum);
}

} // namespace

std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::uint64_t checksumOffset) {
    // The sum of little-endian 16-bit words with end-around carry. Carries are folded once at the
    // end, which gives the same result as folding after every word; a 64-bit sum cannot overflow
    // for any file a 32-bit image can be. Going byte by byte keeps the field's bytes out wherever
    // it lies.
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < image.size(); ++i) {
        if (i >= checksumOffset && i < checksumOffset + kChecksumFieldSize) {
            continue;
        }
        sum += std::uint64_t{image[i]} << (i % 2 == 0 ? 0 : 8);
    }
    return FoldCarries(sum) + static_cast<std::uint32_t>(image.size());
}

} // namespace pe::detail
