#pragma once
// The launcher's payload names (pack/payload_names.h) in the form the builder stores and looks
// for: the resource directory keeps names in upper case, and the launcher's lookups ignore case.
#include "pack/payload_names.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace setup_pack {

// A name of the launcher's table in upper case, made at compile time; a name longer than its room
// stops the build.
class StoredName {
  public:
    constexpr StoredName() = default;

    constexpr explicit StoredName(const char* name) {
        for (; name[size_] != 0; ++size_) {
            const char c = name[size_];
            text_.at(size_) = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
    }

    constexpr std::string_view View() const { return {text_.data(), size_}; }

  private:
    std::array<char, 16> text_{};
    std::size_t size_ = 0;
};

inline constexpr StoredName kStoredPayloadType{PAYLOAD_TYPE};
inline constexpr std::string_view kPayloadType = kStoredPayloadType.View();

// A packed block the launcher extracts, in the order it extracts them.
struct NamedBlock {
    std::string_view resource;
    std::string_view fileName;
};

inline constexpr std::size_t kNamedBlockCount = std::size(NAMED_PAYLOAD);

inline constexpr std::array<StoredName, kNamedBlockCount> kStoredBlockNames = [] {
    std::array<StoredName, kNamedBlockCount> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = StoredName(NAMED_PAYLOAD[i].resourceName);
    }
    return names;
}();

inline constexpr std::array<NamedBlock, kNamedBlockCount> kNamedBlocks = [] {
    std::array<NamedBlock, kNamedBlockCount> blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = {kStoredBlockNames[i].View(), NAMED_PAYLOAD[i].fileName};
    }
    return blocks;
}();

// The block without which the launcher starts nothing.
inline constexpr std::string_view kInstallerResource = kNamedBlocks[INSTALLER_PAYLOAD_ROW].resource;

// The numbered packs: "PACK" and the number in upper-case hexadecimal, written to a file named by
// the number in decimal.
inline constexpr StoredName kStoredPackPrefix{NUMBERED_PREFIX};
inline constexpr std::string_view kPackPrefix = kStoredPackPrefix.View();
inline constexpr std::uint32_t kFirstPackNumber = FIRST_PACK_NUMBER;

std::string PackResourceName(std::uint32_t number);
std::string PackFileName(std::uint32_t number);

// The number of a name in exactly the form PackResourceName makes (upper-case digits, no leading
// zero, nothing after them); nothing for every other name, which the launcher never asks for.
std::optional<std::uint32_t> ParsePackNumber(std::string_view resourceName);

} // namespace setup_pack
