/*
 * Turns the first structures of a PE32 file into a Headers value and answers address questions
 * from it. ReadHeaders walks a chain in which each structure locates the next: the DOS header
 * gives the PE offset, and the COFF header gives the size of the optional header and the number of
 * sections, which place and size the section table. A structure is cut out of the image with Slice
 * before its fields are read. The lookups at the end rely on what parsing established, sections in
 * ascending order and raw data inside the file, so they must be given the same image that the
 * headers were parsed from.
 */
#include "builder/pe/headers.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/bytes.h"
#include "builder/pe/format_error.h"
#include "builder/pe/pe_format.h"

#include <algorithm>
#include <optional>

namespace pe::detail {

namespace {

using namespace format;

// Every file offset in the headers is 32 bits wide.
constexpr std::uint64_t kMaxImageFileSize = 0xFFFFFFFF;
// Returns the offset of the COFF header, not of the signature: a PE offset of 0x80 gives 0x84. The
// sum cannot wrap, because the signature has by then been found inside an image of at most
// 0xFFFFFFFF bytes.
std::uint32_t LocatePeHeader(std::span<const std::uint8_t> image) {
    const auto dos = Slice(image, 0, kDosHeaderSize, "DOS header");
    if (bytes::ReadLe16(dos, 0) != kDosSignature) {
        throw FormatError("no DOS header: the file does not start with \"MZ\"");
    }
    const std::uint32_t peOffset = bytes::ReadLe32(dos, kDosPeOffset);
    // Headers that share bytes with the DOS header cannot be rewritten field by field without
    // changing each other (the writer clears the symbol table pointer, which would then be the
    // pointer to these very headers).
    if (peOffset < kDosHeaderSize) {
        throw FormatError("the PE header at file offset " + Hex(peOffset) +
                          " overlaps the DOS header");
    }
    const auto signature = Slice(image, peOffset, kPeSignatureSize, "PE signature");
    if (bytes::ReadLe32(signature, 0) != kPeSignature) {
        throw FormatError("no PE signature at file offset " + Hex(peOffset));
    }
    return peOffset + kPeSignatureSize;
}

// The span is as long as the COFF header declares, so the bounds here are those of the declared
// size and not of the file.
void ParseOptionalHeader(std::span<const std::uint8_t> optional, Headers& headers) {
    // This one check covers the fixed fields below; the last of them, the directory count, ends at
    // byte 96.
    if (optional.size() < kOptDataDirectories) {
        throw FormatError("optional header of " + std::to_string(optional.size()) +
                          " bytes is too short for PE32");
    }
    const std::uint16_t magic = bytes::ReadLe16(optional, kOptMagic);
    if (magic != kPe32Magic) {
        throw FormatError("optional header magic " + Hex(magic) + " is not PE32 (0x10B)");
    }
    headers.sizeOfInitializedData = bytes::ReadLe32(optional, kOptSizeOfInitializedData);
    headers.sectionAlignment = bytes::ReadLe32(optional, kOptSectionAlignment);
    headers.fileAlignment = bytes::ReadLe32(optional, kOptFileAlignment);
    headers.sizeOfImage = bytes::ReadLe32(optional, kOptSizeOfImage);
    headers.sizeOfHeaders = bytes::ReadLe32(optional, kOptSizeOfHeaders);
    headers.checksum = bytes::ReadLe32(optional, kOptCheckSum);
    headers.subsystem = bytes::ReadLe16(optional, kOptSubsystem);

    const std::uint32_t declared = bytes::ReadLe32(optional, kOptNumberOfRvaAndSizes);
    // A declared count above 16 is cut to 16 instead of refused. With 16 directories the header
    // must have at least 96 + 16 * 8 = 224 bytes; with 2, 112 are enough.
    const std::uint32_t count = std::min(declared, kMaxDataDirectories);
    if (kOptDataDirectories + std::uint64_t{count} * kDataDirectorySize > optional.size()) {
        throw FormatError(std::to_string(declared) +
                          " data directories do not fit the optional header");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = kOptDataDirectories + i * kDataDirectorySize;
        // Pushed in file order, so that the position in the vector is the directory index that
        // Directory looks up.
        headers.directories.push_back(
            {bytes::ReadLe32(optional, at), bytes::ReadLe32(optional, at + 4)});
    }
}

// The entry may run on past this section, since the caller passes the rest of the table; only its
// first 40 bytes are read.
SectionHeader ParseSectionHeader(std::span<const std::uint8_t> entry) {
    SectionHeader section;
    std::copy_n(entry.begin(), kSectionNameSize, section.name.begin());
    section.virtualSize = bytes::ReadLe32(entry, kSectionVirtualSize);
    section.virtualAddress = bytes::ReadLe32(entry, kSectionVirtualAddress);
    section.sizeOfRawData = bytes::ReadLe32(entry, kSectionSizeOfRawData);
    // Clears the low 9 bits, so a stored 0x3F0 becomes 0x200 and a stored 0x10 becomes 0. The
    // bounds check, endOfSections and MapInSection all work from this rounded value.
    section.pointerToRawData =
        bytes::ReadLe32(entry, kSectionPointerToRawData) & ~(kLoaderRawAlignment - 1);
    section.characteristics = bytes::ReadLe32(entry, kSectionCharacteristics);
    return section;
}

// The addresses a section takes once loaded: its virtual size, or its raw size where that is 0.
std::uint64_t VirtualEnd(const SectionHeader& section) {
    // Added in 64 bits: a section at 0xFFFFF000 with size 0x2000 ends at 0x100001000, where a
    // 32-bit sum would wrap to a low address and let the next section pass.
    return std::uint64_t{section.virtualAddress} +
           (section.virtualSize != 0 ? section.virtualSize : section.sizeOfRawData);
}

// The loader maps sections one after the other in table order and refuses an image whose
// sections go back or overlap; readers can then find the section of an address by its order.
void CheckAddressOrder(const Headers& headers) {
    // Comparing neighbours is enough, as each start is at or past the end of the one before.
    // Touching and gaps are allowed: after a section at 0x1000 of size 0x1000, the next may start
    // at 0x2000 but not at 0x1FFF.
    for (std::size_t i = 1; i < headers.sections.size(); ++i) {
        if (headers.sections[i].virtualAddress < VirtualEnd(headers.sections[i - 1])) {
            throw FormatError("section " + std::to_string(i) + " at RVA " +
                              Hex(headers.sections[i].virtualAddress) +
                              " overlaps or precedes section " + std::to_string(i - 1) +
                              "; the loader takes sections in ascending address order only");
        }
    }
}

void ParseSectionTable(std::span<const std::uint8_t> image, std::uint16_t count, Headers& headers) {
    const auto table = Slice(image, headers.sectionTableOffset,
                             std::uint64_t{count} * kSectionHeaderSize, "section table");
    // Starts at the end of the table, so that an image whose sections have no raw data still gets
    // a usable value. The cast loses nothing: 65535 entries of 40 bytes are about 2.6 million
    // bytes.
    headers.endOfSections = headers.sectionTableOffset + static_cast<std::uint32_t>(table.size());
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto section = ParseSectionHeader(table.subspan(i * kSectionHeaderSize));
        // A section without raw data has nothing in the file, so its raw pointer is neither
        // checked nor counted.
        if (section.sizeOfRawData != 0) {
            const std::string what = "raw data of section " + std::to_string(i);
            Slice(image, section.pointerToRawData, section.sizeOfRawData, what);
            // Raw data may lie in the file in another order than the table, hence the maximum and
            // not the last section's end. The sum fits 32 bits because Slice has just placed the
            // range inside the file.
            headers.endOfSections =
                std::max(headers.endOfSections, section.pointerToRawData + section.sizeOfRawData);
        }
        headers.sections.push_back(section);
    }
    CheckAddressOrder(headers);
}

// The part of a section that the file holds: the loader fills the rest of its virtual size with
// zeros. A virtual size of 0 means the raw size, as older linkers wrote it.
std::uint32_t FileBackedSize(const SectionHeader& section) {
    if (section.virtualSize == 0) {
        return section.sizeOfRawData;
    }
    // Virtual size 0x1234 with raw size 0x1400 gives 0x1234, leaving out the padding; virtual size
    // 0x3000 with raw size 0x200 gives 0x200.
    return std::min(section.virtualSize, section.sizeOfRawData);
}

// The COFF string table follows the symbol table; a section name "/N" points N bytes into it.
std::optional<std::string> LongNamePrefix(std::span<const std::uint8_t> image,
                                          const Headers& headers, const SectionHeader& section) {
    if (section.name[0] != '/' || headers.pointerToSymbolTable == 0) {
        return std::nullopt;
    }
    // At most 7 digits follow the slash, so the offset stays below 10 million and cannot overflow.
    // A slash alone counts as offset 0.
    std::uint64_t offset = 0;
    for (std::size_t i = 1; i < section.name.size() && section.name[i] != 0; ++i) {
        if (section.name[i] < '0' || section.name[i] > '9') {
            return std::nullopt;
        }
        offset = offset * 10 + (section.name[i] - '0');
    }
    // With the symbol table at 4096, 10 symbols and the name "/4", this is 4096 + 180 + 4 = 4280.
    // It is not checked with Slice: a place past the end of the file yields an empty prefix and so
    // no long name, not an error.
    const std::uint64_t at = headers.pointerToSymbolTable +
                             std::uint64_t{headers.numberOfSymbols} * kCoffSymbolSize + offset;
    std::string prefix;
    for (std::uint64_t i = at; i < image.size() && prefix.size() < kSectionNameSize; ++i) {
        if (image[i] == 0) {
            break;
        }
        prefix.push_back(static_cast<char>(image[i]));
    }
    if (prefix.empty()) {
        return std::nullopt;
    }
    return prefix;
}

Headers ReadHeaders(std::span<const std::uint8_t> image) {
    // This limit comes first because the 32-bit offset sums below depend on it: once Slice has
    // found a structure inside the file, the offset just past it fits 32 bits too.
    if (image.size() > kMaxImageFileSize) {
        throw FormatError("a file of " + std::to_string(image.size()) +
                          " bytes is too large for a PE32 image");
    }
    Headers headers;
    headers.coffOffset = LocatePeHeader(image);
    const auto coff = Slice(image, headers.coffOffset, kCoffHeaderSize, "COFF file header");
    headers.machine = bytes::ReadLe16(coff, kCoffMachine);
    headers.characteristics = bytes::ReadLe16(coff, kCoffCharacteristics);
    headers.pointerToSymbolTable = bytes::ReadLe32(coff, kCoffPointerToSymbolTable);
    headers.numberOfSymbols = bytes::ReadLe32(coff, kCoffNumberOfSymbols);
    const std::uint16_t optionalSize = bytes::ReadLe16(coff, kCoffSizeOfOptionalHeader);
    headers.optionalOffset = headers.coffOffset + kCoffHeaderSize;
    ParseOptionalHeader(Slice(image, headers.optionalOffset, optionalSize, "optional header"),
                        headers);
    // The section table follows the declared size of the optional header, which may be larger than
    // the fields and directories read from it.
    headers.sectionTableOffset = headers.optionalOffset + optionalSize;
    ParseSectionTable(image, bytes::ReadLe16(coff, kCoffNumberOfSections), headers);
    for (SectionHeader& section : headers.sections) {
        section.longNamePrefix = LongNamePrefix(image, headers, section);
    }
    return headers;
}

} // namespace

Headers ParseHeaders(std::span<const std::uint8_t> image) {
    return FieldsAsFormatErrors([&] { return ReadHeaders(image); });
}

// An index past the declared ones gives address 0 and size 0, which InspectImage takes as no such
// table.
DataDirectory Directory(const Headers& headers, std::uint32_t index) {
    return index < headers.directories.size() ? headers.directories[index] : DataDirectory{};
}

// Testing rva <= end before subtracting keeps end - rva from wrapping, and rva + size is never
// formed, so a huge size cannot wrap either. For a section at 0x1000 with 0x200 bytes in the file,
// 0x10 bytes at 0x11F0 fit and 0x11 do not; an empty range at 0x1200 fits.
bool SectionHolds(const SectionHeader& section, std::uint64_t rva, std::uint64_t size) {
    const std::uint64_t start = section.virtualAddress;
    const std::uint64_t end = start + FileBackedSize(section);
    return section.sizeOfRawData != 0 && rva >= start && rva <= end && size <= end - rva;
}

// The sections are in ascending address order and apart (CheckAddressOrder), so only the last one
// starting at or before rva can hold it, or, for an empty range at a boundary, the one before it,
// which the table names first.
std::optional<std::size_t> SectionHolding(const Headers& headers, std::uint64_t rva,
                                          std::uint64_t size) {
    const auto& sections = headers.sections;
    const auto after = std::upper_bound(
        sections.begin(), sections.end(), rva,
        [](std::uint64_t address, const SectionHeader& s) { return address < s.virtualAddress; });
    const auto next = static_cast<std::size_t>(after - sections.begin());
    // Tries the earlier candidate first. With sections at 0x1000 and 0x2000, both 0x1000 bytes
    // long in the file, an empty range at 0x2000 goes to the first and one byte there to the
    // second. An rva below the first section makes next 0 and skips the loop.
    for (std::size_t back = std::min<std::size_t>(next, 2); back > 0; --back) {
        if (SectionHolds(sections[next - back], rva, size)) {
            return next - back;
        }
    }
    return std::nullopt;
}

std::span<const std::uint8_t> MapRva(const Headers& headers, std::span<const std::uint8_t> image,
                                     std::uint64_t rva, std::uint64_t size,
                                     const std::string& what) {
    const std::optional<std::size_t> section = SectionHolding(headers, rva, size);
    if (!section) {
        throw FormatError(what + " (" + std::to_string(size) + " bytes at RVA " + Hex(rva) +
                          ") is not within the file data of any section");
    }
    return MapInSection(headers, image, *section, rva, size, what);
}

// The index is not checked here and must be one of headers.sections.
std::span<const std::uint8_t> MapInSection(const Headers& headers,
                                           std::span<const std::uint8_t> image, std::size_t index,
                                           std::uint64_t rva, std::uint64_t size,
                                           const std::string& what) {
    const SectionHeader& section = headers.sections[index];
    if (!SectionHolds(section, rva, size)) {
        throw FormatError(what + " (" + std::to_string(size) + " bytes at RVA " + Hex(rva) +
                          ") is not within the file data of section " + std::to_string(index) +
                          ", which holds the resource directory");
    }
    // Moves the distance from the section's start over to the file: with raw pointer 0x400 and
    // address 0x1000, RVA 0x1010 is file offset 0x410. The result is a view into image and lasts
    // no longer than its bytes.
    return image.subspan(section.pointerToRawData + (rva - section.virtualAddress), size);
}

} // namespace pe::detail
