/*
 * Makes the names of numbered packs and parses them back, refusing other spellings.
 */
#include "builder/cli/payload_names.h"

#include <charconv>

namespace setup_pack {

namespace {

constexpr int kHexadecimal = 16;

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string PackResourceName(std::uint32_t number) {
    // Eight digits hold the largest value, FFFFFFFF, so the conversion cannot fail; no terminator
    // is written, hence the end pointer.
    char digits[8];
    auto end = std::to_chars(digits, digits + sizeof digits, number, kHexadecimal).ptr;
    std::string name(kPackPrefix);
    for (const char* c = digits; c != end; ++c) {
        // to_chars writes lower-case letters: 26 comes out as "1a" and is stored as "1A".
        name += char(*c >= 'a' ? *c - 'a' + 'A' : *c);
    }
    return name;
}

std::string PackFileName(std::uint32_t number) {
    return std::to_string(number);
}

std::optional<std::uint32_t> ParsePackNumber(std::string_view resourceName) {
    if (!resourceName.starts_with(kPackPrefix)) {
        return std::nullopt;
    }
    std::string_view digits = resourceName.substr(kPackPrefix.size());
    // Leading zeros would give one number several names; this turns away a lone "0" too.
    if (digits.empty() || digits.front() == '0') {
        return std::nullopt;
    }
    // Needed because from_chars also accepts lower-case digits.
    for (char c : digits) {
        if (!IsUpperHexDigit(c)) {
            return std::nullopt;
        }
    }
    std::uint32_t number = 0;
    auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number, kHexadecimal);
    // Nine or more digits end here as out of range.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

} // namespace setup_pack
