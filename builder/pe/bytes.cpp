#include "builder/pe/bytes.h"

#include "builder/pe/format_error.h"

#include <charconv>
#include <stdexcept>

namespace pe::detail {

namespace {

bool Fits(std::size_t available, std::uint64_t offset, std::uint64_t size) {
    return offset <= available && size <= available - offset;
}

std::uint32_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                               int width) {
    if (!Fits(bytes.size(), offset, width)) {
        throw FormatError("field at " + Hex(offset) + " read past the end of its structure");
    }
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[offset + i];
    }
    return value;
}

void WriteLittleEndian(std::span<std::uint8_t> bytes, std::uint64_t offset, int width,
                       std::uint32_t value) {
    if (!Fits(bytes.size(), offset, width)) {
        throw std::out_of_range("field at " + Hex(offset) + " written past the end of the image");
    }
    for (int i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return static_cast<std::uint16_t>(ReadLittleEndian(bytes, offset, 2));
}

std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
    return ReadLittleEndian(bytes, offset, 4);
}

void Write16(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint16_t value) {
    WriteLittleEndian(bytes, offset, 2, value);
}

void Write32(std::span<std::uint8_t> bytes, std::uint64_t offset, std::uint32_t value) {
    WriteLittleEndian(bytes, offset, 4, value);
}

std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                    std::uint64_t size, const std::string& what) {
    if (!Fits(bytes.size(), offset, size)) {
        throw FormatError(what + " (" + std::to_string(size) + " bytes at file offset " +
                          Hex(offset) + ") lies past the end of the file (" +
                          std::to_string(bytes.size()) + " bytes)");
    }
    return bytes.subspan(offset, size);
}

std::string Hex(std::uint64_t value) {
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value, 16);
    std::string text(digits, result.ptr);
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    return "0x" + text;
}

} // namespace pe::detail
