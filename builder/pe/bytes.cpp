/*
 * Cuts bounds-checked pieces out of a file image and words the error, with a hex offset, when one
 * does not fit.
 */
#include "builder/pe/bytes.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/format_error.h"

#include <charconv>

namespace pe::detail {

std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t size, const std::string& what) {
    // subspan does not report a bad range itself, so offset and size must pass here first.
    if (!bytes::FitsWithin(bytes.size(), offset, size)) {
        throw FormatError(what + " (" + std::to_string(size) + " bytes at file offset " +
                          Hex(offset) + ") lies past the end of the file (" +
                          std::to_string(bytes.size()) + " bytes)");
    }
    return bytes.subspan(offset, size);
}

std::string Hex(std::uint64_t value) {
    // Sixteen digits hold the largest 64-bit value; to_chars adds no terminator.
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value, 16);
    std::string text(digits, result.ptr);
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    return "0x" + text;
}

} // namespace pe::detail
