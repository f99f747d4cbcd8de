/*
 * Crafts PE images in memory with unusual resource trees, headers and blocks, as input for tests.
 * Some functions patch a copy of a finished setup, others start from
 * pe_test::ImageWithCraftedResources. Offsets count from the start of the file unless they are
 * RVAs or lie in a separately built section. Whoever resizes a section must keep its header, the
 * file length and SizeOfImage in step. The checksum is renewed only where FixChecksum is called,
 * which has to follow the last edit.
 */
#include "tests/builder/setup_crafting.h"

#include "builder/bytes/byte_fields.h"
#include "builder/pe/directory_builder.h"
#include "builder/pe/headers.h"
#include "builder/pe/image.h"
#include "builder/pe/pe_format.h"
#include "builder/pe/resource_reader.h"
#include "pack/format.h"
#include "pack/stream_format.h"
#include "tests/builder/payload_files.h"
#include "tests/pe/crafted_image.h"

#include <algorithm>
#include <stdexcept>

namespace {

using namespace pe::format;

// Both the distance that the resource section moves in the file and the room this leaves for the
// second tree.
constexpr std::uint32_t kShift = 0x100;

// part must be a view into image's own buffer; for a view into a copy the pointer difference means
// nothing.
std::uint32_t FileOffset(const Bytes& image, std::span<const std::uint8_t> part) {
    return std::uint32_t(part.data() - image.data());
}

} // namespace

std::uint32_t PayloadNameTable(const Bytes& image) {
    const pe::detail::Headers headers = pe::detail::ParseHeaders(image);
    const std::uint32_t rootRva = pe::detail::Directory(headers, kDirectoryResource).address;
    const auto root = pe::detail::MapRva(headers, image, rootRva, kResourceTableSize, "root");
    const std::uint32_t rootAt = FileOffset(image, root);
    if (ReadLe16(image.data() + rootAt + kResourceTableNamedCount) == 0) {
        throw std::runtime_error("no named resource type");
    }
    // MYRES is the launcher's one named type, so the first named entry.
    const std::uint32_t target =
        ReadLe32(image.data() + rootAt + kResourceTableSize + kResourceEntryTarget);
    // Targets are relative to the resource root, with the top bit marking a subdirectory. With the
    // root at 0x400, a target of 0x80000030 gives 0x430.
    return rootAt + (target & ~kResourceEntryFlag);
}

// Reverses only the entries; the strings and tables they point to stay put, as do the ID entries
// behind them. PE wants named entries in ascending order, so reversing two or more sorted ones
// breaks that rule. The caller has to renew the checksum.
void ReverseNamedEntries(Bytes& image, std::uint32_t tableAt) {
    const std::uint32_t named = ReadLe16(image.data() + tableAt + kResourceTableNamedCount);
    const auto first = image.begin() + tableAt + kResourceTableSize;
    // Works from a copy because source and destination overlap: with three entries, slot 0
    // receives old entry 2 before slot 2 is filled from old entry 0.
    const Bytes entries(first, first + named * kResourceEntrySize);
    for (std::uint32_t i = 0; i < named; ++i) {
        std::copy_n(entries.begin() + (named - 1 - i) * kResourceEntrySize, kResourceEntrySize,
                    first + i * kResourceEntrySize);
    }
}

void FixChecksum(Bytes& image) {
    const pe::detail::Headers headers = pe::detail::ParseHeaders(image);
    bytes::WriteLe32(image, headers.optionalOffset + kOptCheckSum, pe::ComputeChecksum(image));
}

// Windows rounds a section's file pointer down to a multiple of 0x200 in a normally aligned image.
// If start is such a multiple, start + 0x100 still maps from start, so the loader meets the tree
// made from seen, while a reader that takes the field literally finds the original.
Bytes WithSecondTreeBeforeResources(const Bytes& setup, const std::vector<pe::Resource>& seen) {
    const pe::detail::Headers headers = pe::detail::ParseHeaders(setup);
    const std::size_t last = headers.sections.size() - 1;
    const pe::detail::SectionHeader& section = headers.sections[last];
    // The new tree goes to the first byte of the section and the directory entry is left alone, so
    // the directory has to begin there. Being last, the section can grow without moving another.
    if (pe::detail::Directory(headers, kDirectoryResource).address != section.virtualAddress) {
        throw std::runtime_error("the resource section is not the last one");
    }
    const std::uint32_t start = section.pointerToRawData;
    Bytes out(setup.begin(), setup.begin() + start);
    out.resize(start + kShift);
    // The virtual address does not change, so RVAs inside the original tree still resolve through
    // the shifted file pointer. File data behind the section is dropped.
    out.insert(out.end(), setup.begin() + start, setup.begin() + start + section.sizeOfRawData);

    const std::vector<pe::Resource> sorted = pe::detail::NormalizeResources(seen);
    const std::uint64_t size = pe::detail::ResourceDirectorySize(sorted);
    if (size > kShift) {
        throw std::runtime_error("the second tree does not fit in front of the section");
    }
    pe::detail::WriteResourceDirectory(sorted, section.virtualAddress,
                                       std::span(out).subspan(start, std::size_t(size)));

    const std::uint32_t entry =
        headers.sectionTableOffset + std::uint32_t(last) * kSectionHeaderSize;
    // Grows by the shift, so that a mapping which begins at start still reaches the end of the
    // moved section.
    const std::uint32_t raw = section.sizeOfRawData + kShift;
    bytes::WriteLe32(out, entry + kSectionPointerToRawData, start + kShift);
    bytes::WriteLe32(out, entry + kSectionSizeOfRawData, raw);
    const std::uint32_t virtualSize = std::max(section.virtualSize, raw);
    bytes::WriteLe32(out, entry + kSectionVirtualSize, virtualSize);
    const std::uint32_t alignment = headers.sectionAlignment;
    // Rounds up to the alignment, a power of two: with 0x1000, an end of 0x6234 becomes 0x7000.
    bytes::WriteLe32(out, headers.optionalOffset + kOptSizeOfImage,
                     (section.virtualAddress + virtualSize + alignment - 1) & ~(alignment - 1));
    // Read from the shifted pointer, the larger raw size runs kShift bytes past the copied data;
    // zeros fill them.
    out.resize(start + kShift + raw, 0);
    FixChecksum(out);
    return out;
}

namespace {

// The highest entry count that a table's 16-bit field can hold.
constexpr std::uint32_t kLanguages = 0xFFFF;
constexpr std::uint32_t kLongName = 256;

void PutEntry(Bytes& section, std::uint32_t at, std::uint32_t name, std::uint32_t target) {
    bytes::WriteLe32(section, at + kResourceEntryName, name);
    bytes::WriteLe32(section, at + kResourceEntryTarget, target);
}

// Writes a 16-bit length and then that many UTF-16 units without a terminator, 514 bytes in all.
void PutLongName(Bytes& section, std::uint32_t at, char16_t unit) {
    bytes::WriteLe16(section, at, kLongName);
    for (std::uint32_t i = 0; i < kLongName; ++i) {
        bytes::WriteLe16(section, at + 2 + 2 * i, unit);
    }
}

} // namespace

// Lays out one type with the given number of names, each with its own table of 65535 languages.
// Two names therefore already make 131070 leaves, though all of them share a single data entry.
// The order in the section is type table, name table, language tables, data entry, strings.
Bytes WideDirectoryImage(int names) {
    constexpr std::uint32_t kNameTable = kResourceTableSize + kResourceEntrySize;
    const std::uint32_t languageTables =
        kNameTable + kResourceTableSize + names * kResourceEntrySize;
    const std::uint32_t languageTable = kResourceTableSize + kLanguages * kResourceEntrySize;
    const std::uint32_t dataEntry = languageTables + names * languageTable;
    const std::uint32_t typeName = dataEntry + kResourceDataEntrySize;
    const std::uint32_t nameString = typeName + 2 + 2 * kLongName;
    // Room for the strings that each name entry reads again, which the reader counts as it reads.
    const std::uint32_t size = nameString + (names + 2) * (2 + 2 * kLongName);
    Bytes section(size);
    bytes::WriteLe16(section, kResourceTableNamedCount, 1);
    PutEntry(section, kResourceTableSize, kResourceEntryFlag | typeName,
             kResourceEntryFlag | kNameTable);
    bytes::WriteLe16(section, kNameTable + kResourceTableNamedCount, std::uint16_t(names));
    for (int i = 0; i < names; ++i) {
        const std::uint32_t table = languageTables + i * languageTable;
        // All names point to the same string, so the long name is stored once but met once for
        // each entry.
        PutEntry(section, kNameTable + kResourceTableSize + i * kResourceEntrySize,
                 kResourceEntryFlag | nameString, kResourceEntryFlag | table);
        bytes::WriteLe16(section, table + kResourceTableIdCount, kLanguages);
        for (std::uint32_t language = 0; language < kLanguages; ++language) {
            // Without the flag bit the target is a data entry, not another table.
            PutEntry(section, table + kResourceTableSize + language * kResourceEntrySize, language,
                     dataEntry);
        }
    }
    PutLongName(section, typeName, u'T');
    PutLongName(section, nameString, u'N');
    // The size field keeps its initial zero, so each leaf describes empty data at the start of the
    // section.
    bytes::WriteLe32(section, dataEntry + kResourceDataRva, pe_test::kResourceSectionRva);

    Bytes image = pe_test::ImageWithCraftedResources();
    const std::uint32_t raw = (size + pe_test::kFileAlignment - 1) & ~(pe_test::kFileAlignment - 1);
    // Cuts off the old resource section and whatever follows it, then appends the new one, padded
    // to the file alignment.
    image.resize(pe_test::kResourceSectionFile);
    image.insert(image.end(), section.begin(), section.end());
    image.resize(pe_test::kResourceSectionFile + raw);
    const std::uint32_t header = pe_test::kSectionTableAt + pe_test::kSectionHeaderSize;
    bytes::WriteLe32(image, header + kSectionVirtualSize, size);
    bytes::WriteLe32(image, header + kSectionSizeOfRawData, raw);
    // A data directory entry holds the RVA and then the size; the RVA stays valid because the
    // section does not move.
    bytes::WriteLe32(image, pe_test::kResourceDirectoryAt + 4, size);
    bytes::WriteLe32(image, pe_test::kOptionalOffset + kOptSizeOfImage,
                     (pe_test::kResourceSectionRva + size + 0xFFF) & ~0xFFFu);
    return image;
}

Bytes WithUnpackedSizes(const Bytes& setup, std::uint32_t size) {
    Bytes image = setup;
    for (const pe::Resource& resource : pe::ReadResources(setup)) {
        const auto data = resource.data.bytes();
        // The length test comes first so that neither read runs past short data. Blocks without
        // the stream signature, such as stored ones, keep their size.
        if (data.size() < BLOCK_HEADER_SIZE + 2 || ReadLe32(data.data()) != BLOCK_SIGNATURE ||
            ReadLe16(data.data() + BLOCK_HEADER_SIZE) != STREAM_SIGNATURE) {
            continue;
        }
        // Finds the block by content. Of two identical blocks, the first stops matching once its
        // size has changed, so the next search reaches the second.
        auto at = std::search(image.begin(), image.end(), data.begin(), data.end());
        bytes::WriteLe32(image, std::size_t(at - image.begin()) + BLOCK_UNPACKED_SIZE_OFFSET, size);
    }
    return image;
}

// Packed and unpacked size are equal because the content follows the header unchanged: "abc" gives
// 3 for both.
Bytes StoredBlock(const std::string& content) {
    Bytes block(BLOCK_HEADER_SIZE);
    const Bytes bytes(content.begin(), content.end());
    bytes::WriteLe32(block, 0, BLOCK_SIGNATURE);
    bytes::WriteLe32(block, BLOCK_PACKED_SIZE_OFFSET, std::uint32_t(bytes.size()));
    bytes::WriteLe32(block, BLOCK_UNPACKED_SIZE_OFFSET, std::uint32_t(bytes.size()));
    bytes::WriteLe32(block, BLOCK_CRC_OFFSET, ReferenceCrc32(bytes));
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

Bytes StubWithDebugDirectoryInResources() {
    Bytes stub = pe_test::ImageWithCraftedResources();
    const std::string debug = kDebugDirectoryBytes;
    // A byte is as far from the section's start in the file as in memory, so the RVA distance can
    // be added to the file position.
    const std::uint32_t at =
        pe_test::kResourceSectionFile + (kDebugDirectoryRva - pe_test::kResourceSectionRva);
    std::copy(debug.begin(), debug.end(), stub.begin() + at);
    const std::uint32_t header = pe_test::kSectionTableAt + pe_test::kSectionHeaderSize;
    bytes::WriteLe32(stub, header + kSectionVirtualSize, pe_test::kFileAlignment);
    constexpr std::uint32_t kDebugDirectory = 6;
    const std::uint32_t entry = pe_test::kDataDirectoriesAt + kDebugDirectory * kDataDirectorySize;
    bytes::WriteLe32(stub, entry, kDebugDirectoryRva);
    bytes::WriteLe32(stub, entry + 4, std::uint32_t(debug.size()));
    FixChecksum(stub);
    return stub;
}

Bytes StubWithLongSectionName() {
    Bytes stub = pe_test::ImageWithCraftedResources();
    // Taken before anything is appended, so it marks where the string table will begin. COFF puts
    // that table right after the symbols, and with zero symbols both start at the same offset.
    const auto symbolTable = std::uint32_t(stub.size());
    const std::string strings = "....a_long_section_name";
    stub.insert(stub.end(), strings.begin(), strings.end());
    stub.push_back(0);
    // Overwrites the four dots with the table's size, which counts these four bytes and the final
    // zero: 4 + 19 + 1 = 24.
    bytes::WriteLe32(stub, symbolTable, std::uint32_t(strings.size() + 1));
    bytes::WriteLe32(stub, pe_test::kCoffOffset + kCoffPointerToSymbolTable, symbolTable);
    bytes::WriteLe32(stub, pe_test::kCoffOffset + kCoffNumberOfSymbols, 0);
    // A slash and a decimal number refer to an offset in the string table; 4 is the first byte
    // after the size field.
    const std::string longName = "/4";
    // Clears the whole field first, or the rest of the old name would trail behind "/4".
    std::fill_n(stub.begin() + pe_test::kSectionTableAt, kSectionNameSize, 0);
    std::copy(longName.begin(), longName.end(), stub.begin() + pe_test::kSectionTableAt);
    FixChecksum(stub);
    return stub;
}
