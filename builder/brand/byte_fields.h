#pragma once
// Little-endian fields of the icon, group-icon and version structures, read and appended.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brand {

using Bytes = std::vector<std::uint8_t>;

// True when [offset, offset + size) lies within a structure of `available` bytes.
constexpr bool FitsWithin(std::uint64_t available, std::uint64_t offset, std::uint64_t size) {
    return offset <= available && size <= available - offset;
}

// The field at offset. Callers check the structure's extent first; a field past the end of
// `bytes` is a wrong constant there and throws std::out_of_range rather than read.
std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::uint64_t offset);

void AppendLe16(Bytes& out, std::uint16_t value);
void AppendLe32(Bytes& out, std::uint32_t value);
// The code units followed by a terminating zero unit.
void AppendUtf16z(Bytes& out, std::u16string_view text);
// Zero bytes up to the next multiple of 4, where the version structures start each part.
void PadToDword(Bytes& out);

} // namespace brand
