#pragma once
// Layout numbers of the PE32 file format: the DOS stub header, the COFF file header, the PE32
// optional header, the section table and the resource directory. Offsets are from the start of
// the structure they belong to.
#include <cstdint>

namespace pe::format {

// DOS header: "MZ", and at 0x3C the file offset of the PE signature.
inline constexpr std::uint16_t kDosSignature = 0x5A4D;
inline constexpr std::uint32_t kDosHeaderSize = 64;
inline constexpr std::uint32_t kDosPeOffset = 0x3C;

// "PE\0\0", followed by the COFF file header.
inline constexpr std::uint32_t kPeSignature = 0x00004550;
inline constexpr std::uint32_t kPeSignatureSize = 4;

inline constexpr std::uint32_t kCoffHeaderSize = 20;
inline constexpr std::uint32_t kCoffMachine = 0;
inline constexpr std::uint32_t kCoffNumberOfSections = 2;
inline constexpr std::uint32_t kCoffPointerToSymbolTable = 8;
inline constexpr std::uint32_t kCoffNumberOfSymbols = 12;
inline constexpr std::uint32_t kCoffSizeOfOptionalHeader = 16;
inline constexpr std::uint32_t kCoffCharacteristics = 18;
// The COFF symbol table's entries; the string table follows the last one.
inline constexpr std::uint32_t kCoffSymbolSize = 18;

inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint16_t kFileExecutableImage = 0x0002;
inline constexpr std::uint16_t kFileDll = 0x2000;

// PE32 optional header, up to and including NumberOfRvaAndSizes; the data directories follow.
inline constexpr std::uint16_t kPe32Magic = 0x010B;
inline constexpr std::uint32_t kOptMagic = 0;
inline constexpr std::uint32_t kOptSizeOfInitializedData = 8;
inline constexpr std::uint32_t kOptSectionAlignment = 32;
inline constexpr std::uint32_t kOptFileAlignment = 36;
inline constexpr std::uint32_t kOptSizeOfImage = 56;
inline constexpr std::uint32_t kOptSizeOfHeaders = 60;
inline constexpr std::uint32_t kOptCheckSum = 64;
inline constexpr std::uint32_t kOptSubsystem = 68;
inline constexpr std::uint32_t kOptNumberOfRvaAndSizes = 92;
inline constexpr std::uint32_t kOptDataDirectories = 96;

inline constexpr std::uint16_t kSubsystemWindowsGui = 2;
inline constexpr std::uint16_t kSubsystemWindowsConsole = 3;

// Data directories: an RVA and a size each, except the security one, whose first word is a file
// offset. The format defines 16; a header may declare fewer.
inline constexpr std::uint32_t kDataDirectorySize = 8;
inline constexpr std::uint32_t kMaxDataDirectories = 16;
inline constexpr std::uint32_t kDirectoryResource = 2;
inline constexpr std::uint32_t kDirectorySecurity = 4;

// Section table entries.
inline constexpr std::uint32_t kSectionHeaderSize = 40;
inline constexpr std::uint32_t kSectionNameSize = 8;
inline constexpr std::uint32_t kSectionVirtualSize = 8;
inline constexpr std::uint32_t kSectionVirtualAddress = 12;
inline constexpr std::uint32_t kSectionSizeOfRawData = 16;
inline constexpr std::uint32_t kSectionPointerToRawData = 20;
inline constexpr std::uint32_t kSectionCharacteristics = 36;

inline constexpr std::uint32_t kSectionInitializedData = 0x00000040;
inline constexpr std::uint32_t kSectionMemoryRead = 0x40000000;

// Resource directory: a table header, then its named entries, then its id entries. The high bit
// of an entry's first word marks a name (offset of a length-prefixed UTF-16 string), that of its
// second word a subdirectory; otherwise the second word is the offset of a data entry. All these
// offsets are from the start of the resource directory; a data entry holds an RVA.
inline constexpr std::uint32_t kResourceTableSize = 16;
inline constexpr std::uint32_t kResourceTableNamedCount = 12;
inline constexpr std::uint32_t kResourceTableIdCount = 14;
inline constexpr std::uint32_t kResourceEntrySize = 8;
inline constexpr std::uint32_t kResourceEntryName = 0;
inline constexpr std::uint32_t kResourceEntryTarget = 4;
inline constexpr std::uint32_t kResourceEntryFlag = 0x80000000;
inline constexpr std::uint32_t kResourceDataEntrySize = 16;
inline constexpr std::uint32_t kResourceDataRva = 0;
inline constexpr std::uint32_t kResourceDataSize = 4;
inline constexpr std::uint32_t kResourceDataCodePage = 8;
inline constexpr std::uint32_t kResourceStringLengthSize = 2;
// Type, name, language.
inline constexpr int kResourceLevels = 3;
// Resource data starts on this boundary, so that the loader hands out aligned views.
inline constexpr std::uint32_t kResourceDataAlignment = 8;

} // namespace pe::format
