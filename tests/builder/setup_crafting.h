#pragma once
// Damaged and hostile variants of built setups, made at the byte level the way a faulty tool or an
// attacker would make them, for the tests that compare what setup-pack reads with what the loader
// finds.
#include "builder/pe/resource.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// File offset of the table that lists the names of the MYRES type.
std::uint32_t PayloadNameTable(const Bytes& image);

// Reverses the order of the named entries of the table at `tableAt`.
void ReverseNamedEntries(Bytes& image, std::uint32_t tableAt);

// Stores the PE checksum the image's bytes give.
void FixChecksum(Bytes& image);

// `setup` with its last section, the resource section, moved 0x100 bytes further into the file
// and its raw pointer moved with it, so that the pointer is no longer a multiple of 512; the bytes
// left in front of it (where the loader starts reading) become a resource directory of its own
// with `seen` in it, placed at the section's start. `seen` must fit in 0x100 bytes.
Bytes WithSecondTreeBeforeResources(const Bytes& setup, const std::vector<pe::Resource>& seen);

// A PE32 GUI image whose resource directory makes a reader that copies the type and name strings
// into every resource take far more memory than the file: one type and `names` names, all with
// 256-unit strings, each name with 65,535 languages that share one empty data entry.
Bytes WideDirectoryImage(int names);

// `setup` with the unpacked size of every compressed block set to `size` (the CRC-32 covers only
// the packed bytes, so it still holds).
Bytes WithUnpackedSizes(const Bytes& setup, std::uint32_t size);

// A stored packed block of `content`, as the launcher unpacks it.
Bytes StoredBlock(const std::string& content);

// Stubs with what a linker may leave in an image, for the writer to keep working with.
// The crafted image's resource section also holding, after its tree, the debug directory (at
// kDebugDirectoryRva, its bytes kDebugDirectoryBytes).
inline constexpr std::uint32_t kDebugDirectoryRva = 0x2080;
inline constexpr const char* kDebugDirectoryBytes = "a debug directory, 28 bytes";
Bytes StubWithDebugDirectoryInResources();
// The crafted image with its first section named "/4": the name "a_long_section_name" at offset
// 4 of the COFF string table, which follows an empty symbol table after the sections.
Bytes StubWithLongSectionName();
