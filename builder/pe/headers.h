#pragma once
// The checked view of a PE32 image's headers that the reader and the writer share.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pe::detail {

// The loader reads a section's raw data from its raw pointer rounded down to this boundary,
// whatever the file alignment says; bytes before the stored pointer are then part of the section.
inline constexpr std::uint32_t kLoaderRawAlignment = 0x200;

struct SectionHeader {
    std::array<std::uint8_t, 8> name{};
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0; // rounded down to 512 bytes, where the loader reads
    std::uint32_t characteristics = 0;
    // For a long name ("/N", an offset into the COFF string table): its first 8 bytes from that
    // table, where the file holds them.
    std::optional<std::string> longNamePrefix;
};

struct DataDirectory {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

struct Headers {
    // File offsets of the structures, for patching them.
    std::uint32_t coffOffset = 0;
    std::uint32_t optionalOffset = 0;
    std::uint32_t sectionTableOffset = 0;

    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint32_t pointerToSymbolTable = 0;
    std::uint32_t numberOfSymbols = 0;
    std::uint32_t sizeOfInitializedData = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t checksum = 0;
    std::uint16_t subsystem = 0;
    std::vector<SectionHeader> sections;
    // As many as the header declares, at most the 16 the format defines.
    std::vector<DataDirectory> directories;
    // One past the last byte of section data in the file (at least the end of the section table).
    std::uint32_t endOfSections = 0;
};

// The headers of `image`, after checking that the DOS header, the PE signature, the COFF header,
// a PE32 optional header with its data directories, the section table and every section's raw
// data lie within the file. Throws FormatError naming the first part that does not.
Headers ParseHeaders(std::span<const std::uint8_t> image);

// The directory at `index`, or an empty one when the header declares fewer.
DataDirectory Directory(const Headers& headers, std::uint32_t index);

// The file bytes that hold [rva, rva + size) of the loaded image: a range inside the file data of
// one section. Throws FormatError naming `what` when no section holds all of it.
std::span<const std::uint8_t> MapRva(const Headers& headers, std::span<const std::uint8_t> image,
                                     std::uint64_t rva, std::uint64_t size,
                                     const std::string& what);

// True when the section's file data holds all of [rva, rva + size).
bool SectionHolds(const SectionHeader& section, std::uint64_t rva, std::uint64_t size);

// The section whose file data holds all of [rva, rva + size), if one does.
std::optional<std::size_t> SectionHolding(const Headers& headers, std::uint64_t rva,
                                          std::uint64_t size);

// MapRva within the one section at `index`.
std::span<const std::uint8_t> MapInSection(const Headers& headers,
                                           std::span<const std::uint8_t> image, std::size_t index,
                                           std::uint64_t rva, std::uint64_t size,
                                           const std::string& what);

} // namespace pe::detail
