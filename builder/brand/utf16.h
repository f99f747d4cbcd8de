#pragma once
// Text between the command line and listings (UTF-8) and the version block (UTF-16).
#include <string>
#include <string_view>

namespace brand {

// The UTF-16 form of UTF-8 text. Throws std::invalid_argument for bytes that are not UTF-8 (a
// stray continuation byte, a cut sequence, an overlong form, a surrogate, a value past U+10FFFF).
std::u16string Utf16FromUtf8(std::string_view text);

// The UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD, so any stored text can be shown.
std::string Utf8FromUtf16(std::u16string_view text);

// True when text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// True for the control characters (U+0000 to U+001F, U+007F to U+009F), which a terminal takes as
// commands rather than text.
bool IsControl(char32_t value);

// Text from a file made safe to print on a terminal: each control character as \xNN (below
// U+0080) or \u00NN, so that nothing it holds can move the cursor, hide lines or fake others.
// Bytes that are not UTF-8 are printed as \xNN too.
std::string Printable(std::string_view utf8);

} // namespace brand
