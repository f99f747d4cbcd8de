/*
 * Reads 16-bit and 32-bit fields at an offset in a byte structure and appends fields to a growing
 * one. Values are put together by shifts, so the result does not depend on the machine's byte
 * order, and the reads share one range check that throws.
 */
#include "builder/brand/byte_fields.h"

#include <stdexcept>

namespace brand {

namespace {

std::span<const std::uint8_t> Field(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t size) {
    // Must come before subspan, which does not check its range.
    if (!FitsWithin(bytes.size(), offset, size))
        throw std::out_of_range("a field read past the end of its structure");
    return bytes.subspan(offset, size);
}

} // namespace

std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    const auto f = Field(bytes, offset, 2);
    // The low byte comes first: 34 12 in the file reads as 0x1234.
    return static_cast<std::uint16_t>(f[0] | f[1] << 8);
}

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return Le16(bytes, offset) | std::uint32_t{Le16(bytes, offset + 2)} << 16;
}

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    const auto f = Field(bytes, offset, 4);
    return std::uint32_t{f[0]} << 24 | std::uint32_t{f[1]} << 16 | std::uint32_t{f[2]} << 8 | f[3];
}

void AppendLe16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void AppendLe32(Bytes& out, std::uint32_t value) {
    AppendLe16(out, static_cast<std::uint16_t>(value));
    AppendLe16(out, static_cast<std::uint16_t>(value >> 16));
}

void AppendUtf16z(Bytes& out, std::u16string_view text) {
    for (const char16_t unit : text)
        AppendLe16(out, unit);
    // The terminator is written even for empty text.
    AppendLe16(out, 0);
}

void PadToDword(Bytes& out) {
    // A size of 5 grows to 8; a multiple of 4 stays.
    while (out.size() % 4 != 0)
        out.push_back(0);
}

} // namespace brand
