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

} // namespace brand
