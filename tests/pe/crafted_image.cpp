/*
 * Fills zeroed byte vectors with minimal PE32 images. PutHeaders writes the headers and the code
 * section, PutSection one section header, and PutResourceTree the contents of a resource section
 * with a single resource. Everything is written in place by offset, so the public functions size
 * the vector first, and fields that nobody sets stay zero. ImageWithResourceSection lets
 * PutHeaders write its fixed values and then replaces those that depend on the number of sections.
 */
#include "crafted_image.h"

#include <algorithm>
#include <string_view>

namespace pe_test {

namespace {

constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kHeadersSize = 0x200;
constexpr std::uint32_t kCodeRva = 0x1000;
constexpr std::uint32_t kCodeFile = 0x200;
constexpr std::uint8_t kReturnInstruction = 0xC3;
constexpr std::uint32_t kCodeFlags = 0x60000020;     // code, execute, read
constexpr std::uint32_t kResourceFlags = 0x40000040; // initialized data, read
// In an entry's target this bit marks a subtable, in its key the offset of a name string.
constexpr std::uint32_t kDirectoryFlag = 0x80000000;

void PutSection(std::vector<std::uint8_t>& image, int index, std::string_view name,
                std::uint32_t virtualSize, std::uint32_t rva, std::uint32_t fileOffset,
                std::uint32_t flags) {
    // The table starts at 0x138, so index 1 lands at 0x160. A name may take eight bytes at most; a
    // shorter one is padded by the zeros already there.
    const std::uint32_t at = kSectionTableAt + index * kSectionHeaderSize;
    std::copy(name.begin(), name.end(), image.begin() + at);
    WriteLe32(image, at + 8, virtualSize);
    WriteLe32(image, at + 12, rva);
    // One alignment unit of file data. A caller whose section has another raw size rewrites this
    // field afterwards.
    WriteLe32(image, at + 16, kFileAlignment);
    WriteLe32(image, at + 20, fileOffset);
    WriteLe32(image, at + 36, flags);
}

void PutHeaders(std::vector<std::uint8_t>& image, std::uint16_t sections, std::uint32_t imageSize) {
    WriteLe16(image, 0, 0x5A4D); // "MZ"
    WriteLe32(image, 0x3C, kPeOffset);
    WriteLe32(image, kPeOffset, 0x00004550); // "PE\0\0"
    WriteLe16(image, kCoffOffset, 0x014C);   // i386
    WriteLe16(image, kNumberOfSectionsAt, sections);
    // 96 bytes of fixed fields and 16 data directories of 8 bytes each.
    WriteLe16(image, kOptionalSizeAt, 224);
    WriteLe16(image, kCoffOffset + 18, 0x0102); // executable, 32-bit
    WriteLe16(image, kOptionalOffset, 0x010B);  // PE32
    WriteLe32(image, kOptionalOffset + 16, kCodeRva);
    WriteLe32(image, kOptionalOffset + 28, 0x00400000);
    WriteLe32(image, kOptionalOffset + 32, kSectionAlignment);
    WriteLe32(image, kOptionalOffset + 36, kFileAlignment);
    WriteLe16(image, kOptionalOffset + 40, 4);
    WriteLe16(image, kOptionalOffset + 48, 4);
    // Has to be a multiple of the section alignment and reach past the last section.
    WriteLe32(image, kOptionalOffset + 56, imageSize);
    WriteLe32(image, kOptionalOffset + 60, kHeadersSize);
    WriteLe16(image, kSubsystemAt, 2); // Windows GUI
    WriteLe32(image, kOptionalOffset + 92, 16);
    PutSection(image, 0, ".text", 1, kCodeRva, kCodeFile, kCodeFlags);
    // The entry point maps to this byte, so the program returns at once.
    image[kCodeFile] = kReturnInstruction;
}

void PutResourceTree(std::vector<std::uint8_t>& image) {
    // Each table here is a 16-byte head and one 8-byte entry. The head counts named entries at
    // offset 12 and ID entries at 14.
    WriteLe16(image, kRootAt + 14, 1);
    WriteLe32(image, kRootAt + 16, kCraftedType);
    WriteLe32(image, kRootAt + 20, kDirectoryFlag | (kTypeTableAt - kRootAt));
    WriteLe16(image, kTypeTableAt + 12, 1);
    // This key is a name, not an ID: 0x80000058 leads to the string 0x58 bytes after the root.
    WriteLe32(image, kTypeTableAt + 16, kDirectoryFlag | (kNameStringAt - kRootAt));
    WriteLe32(image, kTypeTableAt + 20, kDirectoryFlag | (kNameTableAt - kRootAt));
    WriteLe16(image, kNameTableAt + 14, 1);
    WriteLe32(image, kNameTableAt + 16, 0);
    // Without the flag the language entry leads to a data entry instead of another table.
    WriteLe32(image, kNameTableAt + 20, kDataEntryAt - kRootAt);
    // Unlike the offsets in the tables this is an RVA: 0x2000 + 0x68 = 0x2068.
    WriteLe32(image, kDataEntryAt, kResourceSectionRva + (kDataAt - kRootAt));
    WriteLe32(image, kDataEntryAt + 4, 4);
    WriteLe32(image, kDataEntryAt + 8, kCraftedCodePage);
    constexpr std::u16string_view kName = u"DATA";
    // A resource name starts with its length in UTF-16 units and has no terminator.
    WriteLe16(image, kNameStringAt, kName.size());
    for (std::size_t i = 0; i < kName.size(); ++i) {
        WriteLe16(image, kNameStringAt + 2 + 2 * i, kName[i]);
    }
    constexpr std::string_view kData = "abcd";
    std::copy(kData.begin(), kData.end(), image.begin() + kDataAt);
}

} // namespace

std::vector<std::uint8_t> ImageWithoutResources() {
    std::vector<std::uint8_t> image(kCodeFile + kFileAlignment);
    PutHeaders(image, 1, kCodeRva + kSectionAlignment);
    return image;
}

std::vector<std::uint8_t> ImageWithCraftedResources() {
    std::vector<std::uint8_t> image(kResourceSectionFile + kFileAlignment);
    PutHeaders(image, 2, kResourceSectionRva + kSectionAlignment);
    PutSection(image, 1, ".rsrc", kContentSize, kResourceSectionRva, kResourceSectionFile,
               kResourceFlags);
    WriteLe32(image, kResourceDirectoryAt, kResourceSectionRva);
    WriteLe32(image, kResourceDirectoryAt + 4, kContentSize);
    PutResourceTree(image);
    return image;
}

std::uint32_t ResourceSectionRva(std::uint32_t emptySections) {
    // The code and each empty section take one page: 0 gives 0x2000, 3 gives 0x5000.
    return kCodeRva + (emptySections + 1) * kSectionAlignment;
}

std::vector<std::uint8_t> ImageWithResourceSection(const std::vector<std::uint8_t>& section,
                                                   std::uint32_t emptySections) {
    // The code and resource sections come on top. The sum goes into a 16-bit field, so it must not
    // exceed 65535.
    const std::uint32_t sections = emptySections + 2;
    const std::uint32_t align = kFileAlignment - 1;
    // Five section headers end at 312 + 5 * 40 = 512 and still fit 0x200; six end at 552 and need
    // 0x400.
    const std::uint32_t headers =
        (kSectionTableAt + sections * kSectionHeaderSize + align) & ~align;
    const std::uint32_t rsrcFile = headers + kFileAlignment;
    const std::uint32_t raw = (static_cast<std::uint32_t>(section.size()) + align) & ~align;
    const std::uint32_t rsrcRva = ResourceSectionRva(emptySections);
    std::vector<std::uint8_t> image(rsrcFile + raw);
    PutHeaders(image, static_cast<std::uint16_t>(sections),
               rsrcRva + ((raw + kSectionAlignment - 1) & ~(kSectionAlignment - 1)));
    WriteLe32(image, kOptionalOffset + 60, headers);
    WriteLe32(image, kSectionTableAt + 20, headers);
    // PutHeaders left the return instruction at 0x200, which lies inside the section table once
    // the headers outgrow that size. It is cleared before the new one is written, because both are
    // the same byte when the headers fit.
    image[kCodeFile] = 0;
    image[headers] = kReturnInstruction;
    for (std::uint32_t i = 0; i < emptySections; ++i) {
        PutSection(image, static_cast<int>(i + 1), ".bss", kSectionAlignment,
                   kCodeRva + (i + 1) * kSectionAlignment, 0, kResourceFlags);
        // Undoes the raw size PutSection wrote, as these sections have no bytes in the file.
        WriteLe32(image, kSectionTableAt + (i + 1) * kSectionHeaderSize + 16, 0);
    }
    PutSection(image, static_cast<int>(sections - 1), ".rsrc",
               static_cast<std::uint32_t>(section.size()), rsrcRva, rsrcFile, kResourceFlags);
    WriteLe32(image, kSectionTableAt + (sections - 1) * kSectionHeaderSize + 16, raw);
    WriteLe32(image, kResourceDirectoryAt, rsrcRva);
    WriteLe32(image, kResourceDirectoryAt + 4, static_cast<std::uint32_t>(section.size()));
    std::copy(section.begin(), section.end(), image.begin() + rsrcFile);
    return image;
}

} // namespace pe_test
