#include "builder/pe/resource_writer.h"

#include "builder/pe/bytes.h"
#include "builder/pe/checksum.h"
#include "builder/pe/directory_builder.h"
#include "builder/pe/format_error.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"
#include "builder/pe/resource_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace pe {

namespace {

using namespace format;
using detail::AlignUp;
using detail::Headers;
using detail::SectionHeader;

constexpr std::array<std::uint8_t, kSectionNameSize> kResourceSectionName{'.', 'r', 's', 'r', 'c'};
// The name the stub's resource section gets when a new one takes its place, so that tools which
// look for resources by section name do not find the stale ones.
constexpr std::array<std::uint8_t, kSectionNameSize> kRetiredSectionName{'.', 'o', 'l', 'd',
                                                                         'r', 's', 'r', 'c'};
constexpr std::uint32_t kResourceSectionFlags = kSectionInitializedData | kSectionMemoryRead;
// The largest file alignment the format allows.
constexpr std::uint32_t kMaxFileAlignment = 0x10000;

// Where the new resource section goes.
struct Placement {
    std::size_t index = 0;              // its entry in the section table
    bool replacesOld = false;           // it takes the stub's resource section's place
    std::optional<std::size_t> retired; // the stub's resource section, when it stays unreferenced
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawOffset = 0;
    // The output starts with this many bytes of the stub; zeros pad them up to rawOffset.
    std::uint32_t keptSize = 0;
};

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

void CheckWritable(std::span<const std::uint8_t> stub, const Headers& headers) {
    if (!IsPowerOfTwo(headers.fileAlignment) || headers.fileAlignment > kMaxFileAlignment ||
        !IsPowerOfTwo(headers.sectionAlignment) ||
        headers.fileAlignment > headers.sectionAlignment) {
        throw FormatError("file alignment " + detail::Hex(headers.fileAlignment) +
                          " and section alignment " + detail::Hex(headers.sectionAlignment) +
                          " are not powers of two with the first no larger than the second" +
                          " and 64 KB");
    }
    detail::Slice(stub, 0, headers.sizeOfHeaders, "headers as SizeOfHeaders gives them");
    if (headers.directories.size() <= kDirectoryResource) {
        throw FormatError("the optional header has no resource data directory");
    }
    if (headers.sections.size() >= UINT16_MAX) {
        throw FormatError("the section table is full");
    }
}

// The section that starts with the stub's resource directory, if one does.
std::optional<std::size_t> ResourceSection(const Headers& headers) {
    const std::uint32_t address = detail::Directory(headers, kDirectoryResource).address;
    for (std::size_t i = 0; address != 0 && i < headers.sections.size(); ++i) {
        if (headers.sections[i].virtualAddress == address) {
            return i;
        }
    }
    return std::nullopt;
}

// True when the section is the last one both in the address space and in the file, after the
// headers, so that it can grow or shrink without moving anything else.
bool CanReplaceInPlace(const Headers& headers, std::size_t index) {
    const SectionHeader& candidate = headers.sections[index];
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

// Past every section, also an empty one, so that the appended section's address is its own.
std::uint64_t EndOfAddressSpace(const Headers& headers) {
    std::uint64_t end = headers.sizeOfHeaders;
    for (const SectionHeader& section : headers.sections) {
        const std::uint32_t extent =
            std::max({section.virtualSize, section.sizeOfRawData, std::uint32_t{1}});
        end = std::max(end, std::uint64_t{section.virtualAddress} + extent);
    }
    return end;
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

Placement PlaceSection(std::span<const std::uint8_t> stub, const Headers& headers) {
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
    const std::uint64_t address = AlignUp(EndOfAddressSpace(headers), headers.sectionAlignment);
    const std::uint32_t kept = std::max(headers.endOfSections, headers.sizeOfHeaders);
    const std::uint64_t raw = AlignUp(kept, headers.fileAlignment);
    if (address > UINT32_MAX || raw > UINT32_MAX) {
        throw FormatError("the image leaves no address space for another section");
    }
    return {headers.sections.size(),         false, old, static_cast<std::uint32_t>(address),
            static_cast<std::uint32_t>(raw), kept};
}

void WriteSectionEntry(std::span<std::uint8_t> out, const Headers& headers,
                       const Placement& placement, std::uint32_t contentSize,
                       std::uint32_t rawSize) {
    const std::uint64_t at = headers.sectionTableOffset + placement.index * kSectionHeaderSize;
    std::fill_n(out.begin() + at, kSectionHeaderSize, 0);
    std::copy(kResourceSectionName.begin(), kResourceSectionName.end(), out.begin() + at);
    detail::Write32(out, at + kSectionVirtualSize, contentSize);
    detail::Write32(out, at + kSectionVirtualAddress, placement.virtualAddress);
    detail::Write32(out, at + kSectionSizeOfRawData, rawSize);
    detail::Write32(out, at + kSectionPointerToRawData, placement.rawOffset);
    detail::Write32(out, at + kSectionCharacteristics, kResourceSectionFlags);
    if (placement.retired && headers.sections[*placement.retired].name == kResourceSectionName) {
        const std::uint64_t retired =
            headers.sectionTableOffset + *placement.retired * kSectionHeaderSize;
        std::copy(kRetiredSectionName.begin(), kRetiredSectionName.end(), out.begin() + retired);
    }
}

void WriteOptionalHeader(std::span<std::uint8_t> out, const Headers& headers,
                         const Placement& placement, std::uint32_t contentSize,
                         std::uint32_t rawSize) {
    const std::uint64_t optional = headers.optionalOffset;
    const auto directory = [&](std::uint32_t index) {
        return optional + kOptDataDirectories + index * kDataDirectorySize;
    };
    detail::Write32(out, directory(kDirectoryResource), placement.virtualAddress);
    detail::Write32(out, directory(kDirectoryResource) + 4, contentSize);
    if (headers.directories.size() > kDirectorySecurity) {
        detail::Write32(out, directory(kDirectorySecurity), 0);
        detail::Write32(out, directory(kDirectorySecurity) + 4, 0);
    }
    const std::uint64_t imageSize =
        AlignUp(std::uint64_t{placement.virtualAddress} + contentSize, headers.sectionAlignment);
    if (imageSize > UINT32_MAX) {
        throw std::invalid_argument("the resources do not fit the 4 GB address space of an image");
    }
    detail::Write32(out, optional + kOptSizeOfImage, static_cast<std::uint32_t>(imageSize));
    const std::uint32_t dropped =
        placement.replacesOld ? headers.sections[placement.index].sizeOfRawData : 0;
    const std::int64_t initialized =
        std::int64_t{headers.sizeOfInitializedData} + rawSize - dropped;
    detail::Write32(
        out, optional + kOptSizeOfInitializedData,
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(initialized, 0, UINT32_MAX)));
}

void WriteFileHeader(std::span<std::uint8_t> out, const Headers& headers,
                     const Placement& placement) {
    const std::uint64_t coff = headers.coffOffset;
    if (!placement.replacesOld) {
        detail::Write16(out, coff + kCoffNumberOfSections,
                        static_cast<std::uint16_t>(headers.sections.size() + 1));
    }
    // A symbol table after the sections is cut off with everything else there.
    if (headers.pointerToSymbolTable >= placement.keptSize) {
        detail::Write32(out, coff + kCoffPointerToSymbolTable, 0);
        detail::Write32(out, coff + kCoffNumberOfSymbols, 0);
    }
}

} // namespace

std::vector<std::uint8_t> WriteResources(std::span<const std::uint8_t> stub,
                                         std::span<const Resource> resources) {
    const Headers headers = detail::ParseHeaders(stub);
    CheckWritable(stub, headers);
    const Placement placement = PlaceSection(stub, headers);
    const std::vector<std::uint8_t> content = detail::BuildResourceDirectory(
        detail::NormalizeResources(resources), placement.virtualAddress);
    const std::uint64_t rawSize = AlignUp(content.size(), headers.fileAlignment);
    if (placement.rawOffset + rawSize > UINT32_MAX) {
        throw std::invalid_argument("the resources do not fit a 4 GB file");
    }
    std::vector<std::uint8_t> out(stub.begin(), stub.begin() + placement.keptSize);
    out.resize(placement.rawOffset + rawSize);
    std::copy(content.begin(), content.end(), out.begin() + placement.rawOffset);

    const auto contentSize = static_cast<std::uint32_t>(content.size());
    WriteSectionEntry(out, headers, placement, contentSize, static_cast<std::uint32_t>(rawSize));
    WriteOptionalHeader(out, headers, placement, contentSize, static_cast<std::uint32_t>(rawSize));
    WriteFileHeader(out, headers, placement);
    detail::Write32(out, headers.optionalOffset + kOptCheckSum,
                    detail::PeChecksum(out, headers.optionalOffset + kOptCheckSum));
    return out;
}

std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> stub,
                                           std::span<const Resource> added) {
    std::vector<Resource> merged;
    for (Resource& own : ReadResources(stub)) {
        const auto sameType = [&](const Resource& r) {
            return LookupForm(r.type) == LookupForm(own.type);
        };
        if (std::none_of(added.begin(), added.end(), sameType)) {
            merged.push_back(std::move(own));
        }
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return WriteResources(stub, merged);
}

} // namespace pe
