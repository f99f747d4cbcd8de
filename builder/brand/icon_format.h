#pragma once
// What .ico files and group-icon resources share: the same 6-byte header, and sides of 256
// pixels stored as 0 in a byte.
#include <cstdint>

namespace brand::icon_format {

inline constexpr std::uint32_t kHeaderSize = 6;
inline constexpr std::uint32_t kHeaderType = 2;
inline constexpr std::uint32_t kHeaderCount = 4;
inline constexpr std::uint16_t kTypeIcon = 1;
inline constexpr std::uint16_t kTypeCursor = 2;
// Within an entry of either: width, height and colour count bytes, then these 16-bit fields.
inline constexpr std::uint32_t kEntryPlanes = 4;
inline constexpr std::uint32_t kEntryBitCount = 6;
inline constexpr std::uint32_t kEntryBytesInRes = 8;

inline constexpr std::uint16_t kLargestSide = 256;
// The smallest image the shell shows an icon from; the .ico format could say 1.
inline constexpr std::uint16_t kSmallestSide = 16;

constexpr std::uint16_t Pixels(std::uint8_t stored) {
    return stored == 0 ? kLargestSide : stored;
}

constexpr std::uint8_t StoredSide(std::uint16_t pixels) {
    return pixels == kLargestSide ? 0 : static_cast<std::uint8_t>(pixels);
}

} // namespace brand::icon_format
