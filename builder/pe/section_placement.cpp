#include "builder/pe/section_placement.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/bytes.h"
#include "builder/pe/format_error.h"
#include "builder/pe/pe_format.h"

#include <algorithm>

namespace pe::detail {

namespace {

using namespace format;

// The largest file alignment the format allows.
constexpr std::uint32_t kMaxFileAlignment = 0x10000;

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

void CheckWritable(std::span<const std::uint8_t> stub, const Headers& headers) {
    if (!IsPowerOfTwo(headers.fileAlignment) || headers.fileAlignment > kMaxFileAlignment ||
        !IsPowerOfTwo(headers.sectionAlignment) ||
        headers.fileAlignment > headers.sectionAlignment) {
        throw FormatError("file alignment " + Hex(headers.fileAlignment) +
                          " and section alignment " + Hex(headers.sectionAlignment) +
                          " are not powers of two with the first no larger than the second" +
                          " and 64 KB");
    }
    Slice(stub, 0, headers.sizeOfHeaders, "headers as SizeOfHeaders gives them");
    if (headers.directories.size() <= kDirectoryResource) {
        throw FormatError("the optional header has no resource data directory");
    }
    if (headers.sections.size() >= UINT16_MAX) {
        throw FormatError("the section table is full");
    }
}

// The section that starts with the stub's resource directory, if one does.
std::optional<std::size_t> ResourceSection(const Headers& headers) {
    const std::uint32_t address = Directory(headers, kDirectoryResource).address;
    for (std::size_t i = 0; address != 0 && i < headers.sections.size(); ++i) {
        if (headers.sections[i].virtualAddress == address) {
            return i;
        }
    }
    return std::nullopt;
}

// The data directories that the written resources must stay clear of: all but the resource one,
// and the security one, which holds a file offset of bytes after the sections that are dropped.
bool IsOtherDirectory(const Headers& headers, std::uint32_t index) {
    return index != kDirectoryResource && index != kDirectorySecurity &&
           headers.directories[index].address != 0;
}

// One past the highest address that a data directory other than the resource one points to, or
// 0 when none does.
std::uint64_t OtherDirectoriesEnd(const Headers& headers) {
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < headers.directories.size(); ++i) {
        if (IsOtherDirectory(headers, i)) {
            end = std::max(end, std::uint64_t{headers.directories[i].address} +
                                    headers.directories[i].size);
        }
    }
    return end;
}

// True when the section is the last one both in the address space and in the file, after the
// headers, and holds nothing but the resources, so that it can grow or shrink without moving or
// erasing anything else.
bool CanReplaceInPlace(const Headers& headers, std::size_t index) {
    const SectionHeader& candidate = headers.sections[index];
    // The section is the last, so its new content would erase or cover what another data directory
    // points to in it or past its start.
    if (OtherDirectoriesEnd(headers) > candidate.virtualAddress) {
        return false;
    }
    const std::uint64_t endOfTable =
        headers.sectionTableOffset + std::uint64_t{headers.sections.size()} * kSectionHeaderSize;
    if (candidate.sizeOfRawData == 0 || candidate.pointerToRawData < headers.sizeOfHeaders ||
        candidate.pointerToRawData < endOfTable) {
        return false;
    }
    for (std::size_t i = 0; i < headers.sections.size(); ++i) {
        const SectionHeader& other = headers.sections[i];
        const bool before =
            other.virtualAddress < candidate.virtualAddress &&
            (other.sizeOfRawData == 0 ||
             other.pointerToRawData + other.sizeOfRawData <= candidate.pointerToRawData);
        if (i != index && !before) {
            return false;
        }
    }
    return true;
}

// Past every section, also an empty one, and past what any other data directory points to, so
// that the appended section's addresses are its own.
std::uint64_t EndOfAddressSpace(const Headers& headers) {
    std::uint64_t end = headers.sizeOfHeaders;
    for (const SectionHeader& section : headers.sections) {
        const std::uint32_t extent =
            std::max({section.virtualSize, section.sizeOfRawData, std::uint32_t{1}});
        end = std::max(end, std::uint64_t{section.virtualAddress} + extent);
    }
    return std::max(end, OtherDirectoriesEnd(headers));
}

// The appended section's table entry must go where the headers have unused, zero bytes.
void CheckRoomForSectionHeader(std::span<const std::uint8_t> stub, const Headers& headers) {
    const std::uint64_t entry =
        headers.sectionTableOffset + std::uint64_t{headers.sections.size()} * kSectionHeaderSize;
    std::uint64_t limit = headers.sizeOfHeaders;
    for (const SectionHeader& section : headers.sections) {
        if (section.sizeOfRawData != 0) {
            limit = std::min<std::uint64_t>(limit, section.pointerToRawData);
        }
    }
    const bool fits = entry + kSectionHeaderSize <= std::min<std::uint64_t>(limit, stub.size());
    if (!fits || !std::all_of(stub.begin() + entry, stub.begin() + entry + kSectionHeaderSize,
                              [](std::uint8_t byte) { return byte == 0; })) {
        throw FormatError("the headers have no room for another section table entry");
    }
}

} // namespace

Placement PlaceResourceSection(std::span<const std::uint8_t> stub, const Headers& headers) {
    CheckWritable(stub, headers);
    const std::optional<std::size_t> old = ResourceSection(headers);
    if (old && CanReplaceInPlace(headers, *old)) {
        const SectionHeader& section = headers.sections[*old];
        return {*old,
                true,
                std::nullopt,
                section.virtualAddress,
                section.pointerToRawData,
                section.pointerToRawData};
    }
    CheckRoomForSectionHeader(stub, headers);
    const std::uint64_t address =
        bytes::AlignUp(EndOfAddressSpace(headers), headers.sectionAlignment);
    const std::uint32_t kept = std::max(headers.endOfSections, headers.sizeOfHeaders);
    // On the loader's boundary as well as the file alignment, or the loader would read the new
    // section from before where it was written.
    const std::uint64_t raw =
        bytes::AlignUp(kept, std::max(headers.fileAlignment, kLoaderRawAlignment));
    if (address > UINT32_MAX || raw > UINT32_MAX) {
        throw FormatError("the image leaves no address space for another section");
    }
    return {headers.sections.size(),         false, old, static_cast<std::uint32_t>(address),
            static_cast<std::uint32_t>(raw), kept};
}

} // namespace pe::detail
