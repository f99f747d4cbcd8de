#pragma once
// Small PE32 images built byte by byte, so that the reader is tested against a layout the writer
// did not make and damaged copies can be made at known offsets.
#include "builder/bytes/byte_fields.h"

#include <cstdint>
#include <vector>

namespace pe_test {

using bytes::WriteLe16;
using bytes::WriteLe32;

// File offsets of the crafted images' headers.
inline constexpr std::uint32_t kPeOffset = 0x40;
inline constexpr std::uint32_t kCoffOffset = kPeOffset + 4;
inline constexpr std::uint32_t kNumberOfSectionsAt = kCoffOffset + 2;
inline constexpr std::uint32_t kOptionalSizeAt = kCoffOffset + 16;
inline constexpr std::uint32_t kOptionalOffset = kCoffOffset + 20;
inline constexpr std::uint32_t kSubsystemAt = kOptionalOffset + 68;
inline constexpr std::uint32_t kDataDirectoriesAt = kOptionalOffset + 96;
inline constexpr std::uint32_t kResourceDirectoryAt = kDataDirectoriesAt + 2 * 8;
inline constexpr std::uint32_t kSecurityDirectoryAt = kDataDirectoriesAt + 4 * 8;
inline constexpr std::uint32_t kSectionTableAt = kOptionalOffset + 224;
inline constexpr std::uint32_t kSectionHeaderSize = 40;
inline constexpr std::uint32_t kFileAlignment = 0x200;

// The crafted resource section, the second section: where it lies and where its parts are.
inline constexpr std::uint32_t kResourceSectionRva = 0x2000;
inline constexpr std::uint32_t kResourceSectionFile = 0x400;
inline constexpr std::uint32_t kRootAt = kResourceSectionFile;
inline constexpr std::uint32_t kTypeTableAt = kResourceSectionFile + 0x18;
inline constexpr std::uint32_t kNameTableAt = kResourceSectionFile + 0x30;
inline constexpr std::uint32_t kDataEntryAt = kResourceSectionFile + 0x48;
inline constexpr std::uint32_t kNameStringAt = kResourceSectionFile + 0x58;
inline constexpr std::uint32_t kDataAt = kResourceSectionFile + 0x68;
inline constexpr std::uint32_t kContentSize = 0x6C;
inline constexpr std::uint16_t kCraftedType = 10;
inline constexpr std::uint32_t kCraftedCodePage = 1252;

// A PE32 i386 GUI executable with one code section and no resources.
std::vector<std::uint8_t> ImageWithoutResources();

// The same with a second section holding one resource, type 10, name "DATA", language 0, code
// page 1252, data "abcd", laid out at the offsets above.
std::vector<std::uint8_t> ImageWithCraftedResources();

// A PE32 i386 GUI executable with its code section, `emptySections` sections without file data
// after it, and last a resource section holding `section`, whose offsets are from its start and
// whose RVA ResourceSectionRva gives.
std::vector<std::uint8_t> ImageWithResourceSection(const std::vector<std::uint8_t>& section,
                                                   std::uint32_t emptySections = 0);
std::uint32_t ResourceSectionRva(std::uint32_t emptySections);

} // namespace pe_test
