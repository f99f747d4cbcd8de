#pragma once
// Little-endian field access and the small arithmetic of file layouts.
#include <cstdint>
#include <span>
#include <string>

namespace pe::detail {

// The field at `offset` of `bytes`. Callers take `bytes` from a checked slice, so a read past its
// end means a wrong constant here, not bad input; it still throws FormatError rather than read.
std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::uint64_t offset);
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::uint64_t offset);

// Writes the field at `offset`, which must lie inside `bytes` (std::out_of_range otherwise).
void Write16(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint16_t value);
void Write32(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint32_t value);

// `size` bytes of `bytes` from `offset`, or FormatError("<what> ... lies past the end of the
// file").
std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t size, const std::string& what);

// `value` rounded up to a multiple of `alignment`, a power of two.
constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// "0x1A2B", for messages.
std::string Hex(std::uint64_t value);

} // namespace pe::detail
