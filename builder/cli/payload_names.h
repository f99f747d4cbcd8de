#pragma once
// The names the launcher asks for and the files it writes from them. The resource directory keeps
// names in upper case; the launcher's lookups ignore case, so these are the stored forms.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup_pack {

inline constexpr std::string_view kPayloadType = "MYRES";

// A packed block the launcher extracts, in the order it extracts them.
struct NamedBlock {
    std::string_view resource;
    std::string_view fileName;
};

inline constexpr std::array<NamedBlock, 4> kNamedBlocks{{
    {"LOGO", "logo.bmp"},
    {"INSTALL", "Install.exe"},
    {"SETTINGS", "Settings"},
    {"UNINSTALL", "UnInstall.exe"},
}};

// The block without which the launcher starts nothing.
inline constexpr std::string_view kInstallerResource = "INSTALL";

// The numbered packs: "PACK" and the number in upper-case hexadecimal, written to a file named by
// the number in decimal. Numbering starts at 1.
inline constexpr std::uint32_t kFirstPackNumber = 1;

std::string PackResourceName(std::uint32_t number);
std::string PackFileName(std::uint32_t number);

// The number of a name in exactly the form PackResourceName makes (upper-case digits, no leading
// zero, nothing after them); nothing for every other name, which the launcher never asks for.
std::optional<std::uint32_t> ParsePackNumber(std::string_view resourceName);

} // namespace setup_pack
