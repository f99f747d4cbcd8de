#pragma once
// The fixed-width fields of the formats the builder reads and writes: read and written in place
// with their bounds checked, appended, and the alignment of file layouts. A field past the end of
// its bytes throws std::out_of_range; each library turns that into its own error where it matters.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace bytes {

// True when [offset, offset + size) lies within `available` bytes.
constexpr bool FitsWithin(std::uint64_t available, std::uint64_t offset, std::uint64_t size) {
    return offset <= available && size <= available - offset;
}

// `value` rounded up to a multiple of `alignment`, a power of two.
constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// The `width` bytes at `offset`, or std::out_of_range naming the offset.
inline std::span<const std::uint8_t> Field(std::span<const std::uint8_t> bytes,
                                           std::uint64_t offset, std::uint64_t width) {
    if (!FitsWithin(bytes.size(), offset, width)) {
        throw std::out_of_range("field at offset " + std::to_string(offset) +
                                " read past the end of its structure");
    }
    return bytes.subspan(offset, width);
}

inline std::uint16_t ReadLe16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    const auto f = Field(bytes, offset, 2);
    return static_cast<std::uint16_t>(f[0] | f[1] << 8);
}

inline std::uint32_t ReadLe32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return ReadLe16(bytes, offset) | std::uint32_t{ReadLe16(bytes, offset + 2)} << 16;
}

inline std::uint32_t ReadBe32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    const auto f = Field(bytes, offset, 4);
    return std::uint32_t{f[0]} << 24 | std::uint32_t{f[1]} << 16 | std::uint32_t{f[2]} << 8 | f[3];
}

namespace detail {

inline void WriteLittleEndian(std::span<std::uint8_t> bytes, std::uint64_t offset, int width,
                              std::uint32_t value) {
    if (!FitsWithin(bytes.size(), offset, width)) {
        throw std::out_of_range("field at offset " + std::to_string(offset) +
                                " written past the end of its structure");
    }
    for (int i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace detail

inline void WriteLe16(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint16_t value) {
    detail::WriteLittleEndian(bytes, offset, 2, value);
}

inline void WriteLe32(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint32_t value) {
    detail::WriteLittleEndian(bytes, offset, 4, value);
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    AppendLe16(out, static_cast<std::uint16_t>(value));
    AppendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

} // namespace bytes
