#pragma once
#include <cstdint>
#include <span>

namespace pe::detail {

// The PE checksum of `image` with the 4 bytes at `checksumOffset` counted as 0.
std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::uint64_t checksumOffset);

} // namespace pe::detail
