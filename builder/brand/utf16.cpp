/*
 * Converts text between UTF-8 and UTF-16 and prepares UTF-8 for display. One strict decoder takes
 * a code point at a time and moves the caller's position along; the conversion to UTF-16, the
 * validity test and the escaping for terminals are loops around it. They differ in what a bad
 * sequence leads to: an exception, a false result or an escaped byte. The way back from UTF-16
 * does not reject input, since a surrogate without its partner is replaced.
 */
#include "builder/brand/utf16.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace brand {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kFirstLowSurrogate = 0xDC00;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;

// The code point that starts at text[at], advancing at past it; nothing for bytes that are not
// UTF-8.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    char32_t value = 0;
    // The lowest value that needs a sequence of this length; anything below it is an overlong
    // form. C0 AF, for instance, decodes to 0x2F, under the 0x80 that two bytes start at, and is
    // rejected.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, smallest = kFirstSupplementary;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < extra; ++i) {
        if (at == text.size()) {
            return std::nullopt;
        }
        const auto next = static_cast<unsigned char>(text[at++]);
        // The byte that breaks the sequence has already been consumed here, so a caller that goes
        // on after a failure must set its own position, as Printable does.
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = value << 6 | (next & 0x3F);
    }
    const bool surrogate = value >= kFirstSurrogate && value <= kLastSurrogate;
    if (value < smallest || value > kLastCodePoint || surrogate) {
        return std::nullopt;
    }
    return value;
}

void AppendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
        return;
    }
    int extra = value < 0x800 ? 1 : value < kFirstSupplementary ? 2 : 3;
    static constexpr unsigned char kLeadMarks[] = {0, 0xC0, 0xE0, 0xF0};
    out.push_back(static_cast<char>(kLeadMarks[extra] | (value >> (6 * extra))));
    for (int shift = 6 * (extra - 1); shift >= 0; shift -= 6) {
        out.push_back(static_cast<char>(0x80 | ((value >> shift) & 0x3F)));
    }
}

} // namespace

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const std::optional<char32_t> value = DecodeUtf8(text, at);
        if (!value) {
            throw std::invalid_argument("not UTF-8 text (a bad byte sequence at byte " +
                                        std::to_string(start + 1) + ")");
        }
        if (*value < kFirstSupplementary) {
            out.push_back(static_cast<char16_t>(*value));
            continue;
        }
        // The 20 bits left after the subtraction are split into two tens: U+1F600 leaves 0xF600,
        // which gives 0xD83D and 0xDE00.
        const char32_t offset = *value - kFirstSupplementary;
        out.push_back(static_cast<char16_t>(kFirstSurrogate + (offset >> 10)));
        out.push_back(static_cast<char16_t>(kFirstLowSurrogate + (offset & 0x3FF)));
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        const bool high = unit >= kFirstSurrogate && unit < kFirstLowSurrogate;
        const bool low = unit >= kFirstLowSurrogate && unit <= kLastSurrogate;
        // Two units are joined only when the low half directly follows the high one. Otherwise the
        // high half alone becomes a replacement, and the unit after it is handled in its own turn.
        if (high && i + 1 < text.size() && text[i + 1] >= kFirstLowSurrogate &&
            text[i + 1] <= kLastSurrogate) {
            const char32_t next = text[++i];
            AppendUtf8(out, kFirstSupplementary + ((unit - kFirstSurrogate) << 10) +
                                (next - kFirstLowSurrogate));
        } else {
            AppendUtf8(out, high || low ? kReplacement : unit);
        }
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!DecodeUtf8(text, at)) {
            return false;
        }
    }
    return true;
}

bool IsControl(char32_t value) {
    return value < 0x20 || (value >= 0x7F && value <= 0x9F);
}

std::string Printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t start = at;
        const std::optional<char32_t> value = DecodeUtf8(utf8, at);
        // Room for "\\u" and any unsigned value in hex, which is more than a control character
        // needs but what the compiler cannot rule out for the format.
        char escape[16];
        if (!value) {
            // Only the first byte is escaped and decoding resumes right after it, so valid text
            // behind it is kept: E2 41 prints as \xE2 followed by A.
            at = start + 1;
            std::snprintf(escape, sizeof escape, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(utf8[start])));
            out += escape;
        } else if (*value < 0x80 && IsControl(*value)) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(*value));
            out += escape;
        } else if (IsControl(*value)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(*value));
            out += escape;
        } else {
            out.append(utf8.substr(start, at - start));
        }
    }
    return out;
}

} // namespace brand
