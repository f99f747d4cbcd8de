#pragma once
// The four-part version numbers of the version block, as users write them: "1.2.3.4".
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brand {

using VersionNumber = std::array<std::uint16_t, 4>;

// The number written as four decimal parts separated by dots, each 0 to 65535. Throws
// std::invalid_argument saying which of the three ways the text fails: not four numbers, a part
// over 65535, or some other form (signs, spaces, letters, empty parts).
VersionNumber ParseVersionNumber(std::string_view text);

// "1.2.3.4".
std::string VersionText(const VersionNumber& number);

} // namespace brand
