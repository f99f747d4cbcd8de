#pragma once
// Checked slices of an image and the hex offsets of the PE code's messages. Its fields go through
// the builder's shared helpers (builder/bytes/byte_fields.h).
#include <cstdint>
#include <span>
#include <string>

namespace pe::detail {

// `size` bytes of `bytes` from `offset`, or FormatError("<what> ... lies past the end of the
// file").
std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t size, const std::string& what);

// "0x1A2B", for messages.
std::string Hex(std::uint64_t value);

} // namespace pe::detail
