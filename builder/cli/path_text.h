#pragma once
// The tool works in UTF-8 text: its command line arrives so on every system (on Windows, converted
// from the UTF-16 one), and its messages go out so. Paths meet that text only here, so that on
// Windows no path passes through the 8-bit code page.
#include <filesystem>
#include <string>
#include <string_view>

namespace setup_pack {

std::filesystem::path PathFromText(std::string_view text);

// The path as UTF-8 text; on POSIX, its bytes as they are, valid UTF-8 or not.
std::string PathText(const std::filesystem::path& path);

} // namespace setup_pack
