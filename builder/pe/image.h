#pragma once
// Facts about a PE32 image file that the builder's commands check or leave out of comparisons.
#include <cstdint>
#include <optional>
#include <span>

namespace pe {

// A range of bytes of the image file (not of the loaded image).
struct FileRange {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;

    friend bool operator==(const FileRange&, const FileRange&) = default;
};

struct ImageInfo {
    std::uint16_t machine = 0;   // COFF machine; 0x14C for i386
    std::uint16_t subsystem = 0; // 2 for a Windows GUI program
    bool isDll = false;
    // One past the last byte of section data in the file; what follows is not loaded.
    std::uint32_t endOfSections = 0;
    std::uint32_t storedChecksum = 0;
    // Where the security data directory says the certificate table lies. Unlike every other data
    // directory it holds a file offset, not an RVA, and the table belongs to no section.
    std::optional<FileRange> certificateTable;
};

// The facts above, after the same header checks as ReadResources. A certificate table that does
// not lie within the file is an error. Throws FormatError.
ImageInfo InspectImage(std::span<const std::uint8_t> image);

// True for a well-formed PE32 i386 executable (not a DLL) of the Windows GUI subsystem; never
// throws.
bool IsPe32GuiExecutable(std::span<const std::uint8_t> image) noexcept;

// The PE checksum of the image as the loader and signing tools compute it: the 16-bit one's
// complement sum of the file with the stored checksum field counted as 0, plus the file length.
// Throws FormatError when the headers cannot be located.
std::uint32_t ComputeChecksum(std::span<const std::uint8_t> image);

} // namespace pe
