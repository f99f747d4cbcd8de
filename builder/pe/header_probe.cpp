/*
 * Decides from the first bytes of a file whether it is a 32-bit x86 PE image, and where its
 * sections end. The outcome is a refusal with its reason, a number of bytes needed to go on, or
 * the image's properties; after the second, a caller can pass a longer head and the checks start
 * over. Size checks come before the reads they cover, which noexcept relies on.
 */
#include "builder/pe/header_probe.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/headers.h"
#include "builder/pe/pe_format.h"

#include <algorithm>

namespace pe {

namespace {

using namespace format;

HeaderProbe Needing(std::uint64_t bytes) {
    HeaderProbe probe;
    probe.bytesNeeded = bytes;
    return probe;
}

HeaderProbe NotPe32(std::string why) {
    HeaderProbe probe;
    probe.notPe32 = std::move(why);
    return probe;
}

std::uint64_t EndOfSections(std::span<const std::uint8_t> table, std::uint16_t count) {
    std::uint64_t end = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto entry = table.subspan(std::size_t{i} * kSectionHeaderSize, kSectionHeaderSize);
        const std::uint32_t raw = bytes::ReadLe32(entry, kSectionSizeOfRawData);
        // The start is rounded down to the loader's alignment; with 0x200, a pointer of 0x3F0
        // counts as 0x200.
        const std::uint32_t pointer =
            bytes::ReadLe32(entry, kSectionPointerToRawData) & ~(detail::kLoaderRawAlignment - 1);
        if (raw != 0) {
            end = std::max(end, std::uint64_t{pointer} + raw);
        }
    }
    return end;
}

} // namespace

HeaderProbe ProbeHeaders(std::span<const std::uint8_t> head) noexcept {
    if (head.size() < 2 || bytes::ReadLe16(head, 0) != kDosSignature) {
        return NotPe32("it does not start with \"MZ\"");
    }
    if (head.size() < kDosHeaderSize) {
        return Needing(kDosHeaderSize);
    }
    const std::uint64_t coff =
        std::uint64_t{bytes::ReadLe32(head, kDosPeOffset)} + kPeSignatureSize;
    if (head.size() < coff + kCoffHeaderSize) {
        return Needing(coff + kCoffHeaderSize);
    }
    if (bytes::ReadLe32(head, coff - kPeSignatureSize) != kPeSignature) {
        return NotPe32("no PE signature where its DOS header points");
    }
    if (bytes::ReadLe16(head, coff + kCoffMachine) != kMachineI386) {
        return NotPe32("not a 32-bit x86 program");
    }
    const std::uint64_t optional = coff + kCoffHeaderSize;
    const std::uint16_t optionalSize = bytes::ReadLe16(head, coff + kCoffSizeOfOptionalHeader);
    const std::uint16_t sections = bytes::ReadLe16(head, coff + kCoffNumberOfSections);
    const std::uint64_t table = optional + optionalSize;
    // With the PE signature at 0x80, an optional header of 224 bytes and 3 sections, this is 152 +
    // 224 + 120 = 496.
    const std::uint64_t headersEnd = table + std::uint64_t{sections} * kSectionHeaderSize;
    if (head.size() < headersEnd) {
        return Needing(headersEnd);
    }
    // The size must reach past both subsystem bytes, so the reads below stay inside the optional
    // header.
    if (optionalSize <= kOptSubsystem + 1 ||
        bytes::ReadLe16(head, optional + kOptMagic) != kPe32Magic) {
        return NotPe32("its optional header is not that of a PE32 image");
    }
    HeaderProbe probe;
    probe.subsystem = bytes::ReadLe16(head, optional + kOptSubsystem);
    probe.isDll = (bytes::ReadLe16(head, coff + kCoffCharacteristics) & kFileDll) != 0;
    // The headers set the minimum, for an image whose sections hold no raw data.
    probe.endOfSections =
        std::max(headersEnd, EndOfSections(head.subspan(table, headersEnd - table), sections));
    return probe;
}

} // namespace pe
