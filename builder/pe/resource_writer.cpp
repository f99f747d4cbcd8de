/*
 * Builds the output image in one buffer: the kept front of the stub, zero padding up to the new
 * section's file offset, then the resource directory padded to the file alignment. The parsed
 * headers and the placement, both taken from the untouched stub, are read by every header step,
 * while the steps change only the buffer. Those steps patch the section table, the optional header
 * and the file header in turn, and the checksum comes last because it covers their results.
 * Merging with the stub's own resources is a filter in front of the same path.
 */
#include "builder/pe/resource_writer.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/checksum.h"
#include "builder/pe/directory_builder.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/section_placement.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pe {

namespace {

using namespace format;
using detail::Headers;
using detail::Placement;

// The unlisted bytes are zero, so copying the array also pads the name field, and comparing it
// with a section's name matches the whole field rather than a prefix.
constexpr std::array<std::uint8_t, kSectionNameSize> kResourceSectionName{'.', 'r', 's', 'r', 'c'};
// The name the stub's resource section gets when a new one takes its place, so that tools which
// look for resources by section name do not find the stale ones.
constexpr std::array<std::uint8_t, kSectionNameSize> kRetiredSectionName{'.', 'o', 'l', 'd',
                                                                         'r', 's', 'r', 'c'};
constexpr std::uint32_t kResourceSectionFlags = kSectionInitializedData | kSectionMemoryRead;

// Fills the table entry at placement.index, which is either the replaced section's own entry or
// the unused one just past the table. The virtual size is the exact content size, while the raw
// size includes the file padding.
void WriteSectionEntry(std::span<std::uint8_t> out, const Headers& headers,
                       const Placement& placement, std::uint32_t contentSize,
                       std::uint32_t rawSize) {
    const std::uint64_t at = headers.sectionTableOffset + placement.index * kSectionHeaderSize;
    // Clearing the entry first keeps fields that are not written below, such as relocation counts,
    // from surviving from a replaced section.
    std::fill_n(out.begin() + at, kSectionHeaderSize, 0);
    std::copy(kResourceSectionName.begin(), kResourceSectionName.end(), out.begin() + at);
    bytes::WriteLe32(out, at + kSectionVirtualSize, contentSize);
    bytes::WriteLe32(out, at + kSectionVirtualAddress, placement.virtualAddress);
    bytes::WriteLe32(out, at + kSectionSizeOfRawData, rawSize);
    bytes::WriteLe32(out, at + kSectionPointerToRawData, placement.rawOffset);
    bytes::WriteLe32(out, at + kSectionCharacteristics, kResourceSectionFlags);
    // An old section is retired only when a new one was appended; if it has some other name, that
    // name stays.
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
    bytes::WriteLe32(out, directory(kDirectoryResource), placement.virtualAddress);
    bytes::WriteLe32(out, directory(kDirectoryResource) + 4, contentSize);
    // The stub may declare fewer directories than this index, and writing anyway would overwrite
    // what follows them. The resource directory needs no such test, since placement has already
    // refused a stub without it.
    if (headers.directories.size() > kDirectorySecurity) {
        bytes::WriteLe32(out, directory(kDirectorySecurity), 0);
        bytes::WriteLe32(out, directory(kDirectorySecurity) + 4, 0);
    }
    // Computed in 64 bits so that an overflow is seen instead of wrapping. With section alignment
    // 0x1000, an address of 0x5000 and 0x1234 bytes of content end at 0x6234, giving an image size
    // of 0x7000.
    const std::uint64_t imageSize = bytes::AlignUp(
        std::uint64_t{placement.virtualAddress} + contentSize, headers.sectionAlignment);
    if (imageSize > UINT32_MAX) {
        throw std::invalid_argument("the resources do not fit the 4 GB address space of an image");
    }
    bytes::WriteLe32(out, optional + kOptSizeOfImage, static_cast<std::uint32_t>(imageSize));
    // Only a replaced section's bytes leave the total; a retired section remains in the file and
    // still counts.
    const std::uint32_t dropped =
        placement.replacesOld ? headers.sections[placement.index].sizeOfRawData : 0;
    // Signed, because the stub's total may be smaller than the section it should include: 0x200 +
    // 0x400 - 0x800 is -0x200, which the clamp below turns into 0.
    const std::int64_t initialized =
        std::int64_t{headers.sizeOfInitializedData} + rawSize - dropped;
    bytes::WriteLe32(
        out, optional + kOptSizeOfInitializedData,
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(initialized, 0, UINT32_MAX)));
}

// A name "/N" stands for the string at offset N of the string table; without that table it is
// cut to its first 8 bytes, so that tools which read section names still can.
void ShortenLongSectionNames(std::span<std::uint8_t> out, const Headers& headers,
                             const Placement& placement) {
    for (std::size_t i = 0; i < headers.sections.size(); ++i) {
        const std::optional<std::string>& prefix = headers.sections[i].longNamePrefix;
        // A section replaced in place already has its new name in the buffer, but the parsed
        // headers still describe the old one, whose prefix would overwrite it.
        if (!prefix || (placement.replacesOld && i == placement.index)) {
            continue;
        }
        const std::uint64_t at = headers.sectionTableOffset + i * kSectionHeaderSize;
        std::fill_n(out.begin() + at, kSectionNameSize, 0);
        std::copy(prefix->begin(), prefix->end(), out.begin() + at);
    }
}

void WriteFileHeader(std::span<std::uint8_t> out, const Headers& headers,
                     const Placement& placement) {
    const std::uint64_t coff = headers.coffOffset;
    if (!placement.replacesOld) {
        // The cast cannot wrap, as placement refuses a table that already has 0xFFFF sections.
        bytes::WriteLe16(out, coff + kCoffNumberOfSections,
                         static_cast<std::uint16_t>(headers.sections.size() + 1));
    }
    // A symbol table after the sections is cut off with everything else there, and with it the
    // string table that long section names point into.
    if (headers.pointerToSymbolTable >= placement.keptSize) {
        bytes::WriteLe32(out, coff + kCoffPointerToSymbolTable, 0);
        bytes::WriteLe32(out, coff + kCoffNumberOfSymbols, 0);
        ShortenLongSectionNames(out, headers, placement);
    }
}

} // namespace

std::vector<std::uint8_t> WriteResources(std::span<const std::uint8_t> stub,
                                         std::span<const Resource> resources) {
    const Headers headers = detail::ParseHeaders(stub);
    const Placement placement = detail::PlaceResourceSection(stub, headers);
    const std::vector<Resource> sorted = detail::NormalizeResources(resources);
    const std::uint64_t directorySize = detail::ResourceDirectorySize(sorted);
    const std::uint64_t rawSize = bytes::AlignUp(directorySize, headers.fileAlignment);
    // This bound also makes the later narrowing of the directory size and raw size to 32 bits
    // lossless.
    if (placement.rawOffset + rawSize > UINT32_MAX) {
        throw std::invalid_argument("the resources do not fit a 4 GB file");
    }
    // One allocation of the whole output, the resource data written straight into it.
    std::vector<std::uint8_t> out;
    out.reserve(placement.rawOffset + rawSize);
    out.assign(stub.begin(), stub.begin() + placement.keptSize);
    // Growing the vector zero-fills both the gap before the section and the padding after the
    // directory. If 0x1250 bytes are kept and the section starts at 0x1400, the gap is 0x1B0
    // bytes.
    out.resize(placement.rawOffset + rawSize);
    detail::WriteResourceDirectory(
        sorted, placement.virtualAddress,
        std::span(out).subspan(placement.rawOffset, static_cast<std::size_t>(directorySize)));

    const auto contentSize = static_cast<std::uint32_t>(directorySize);
    WriteSectionEntry(out, headers, placement, contentSize, static_cast<std::uint32_t>(rawSize));
    WriteOptionalHeader(out, headers, placement, contentSize, static_cast<std::uint32_t>(rawSize));
    WriteFileHeader(out, headers, placement);
    bytes::WriteLe32(out, headers.optionalOffset + kOptCheckSum,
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
        // One added resource displaces all of the stub's resources of its type, whatever their
        // names and languages. If the stub has types 3 and 16 and only type 16 is added, type 3 is
        // kept whole. With nothing added, everything is kept.
        if (std::none_of(added.begin(), added.end(), sameType)) {
            merged.push_back(std::move(own));
        }
    }
    merged.insert(merged.end(), added.begin(), added.end());
    return WriteResources(stub, merged);
}

} // namespace pe
