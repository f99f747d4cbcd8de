#pragma once
// Where a new resource section goes in a copy of a stub image.
#include "builder/pe/headers.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pe::detail {

struct Placement {
    std::size_t index = 0;              // its entry in the section table
    bool replacesOld = false;           // it takes the stub's resource section's place
    std::optional<std::size_t> retired; // the stub's resource section, when it stays unreferenced
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawOffset = 0;
    // The output starts with this many bytes of the stub; zeros pad them up to rawOffset.
    std::uint32_t keptSize = 0;
};

// The stub's resource section itself when it is the last section in the address space and in the
// file, lies after the headers and no other data directory points into it or past it (a debug
// directory after the resource tree, say), so that it can grow or shrink without moving, erasing
// or covering anything else; otherwise a new section after all others and after everything a data
// directory points to, the old one kept unchanged, whose table entry takes
// unused zero bytes of the headers. Throws FormatError when the stub's alignments, SizeOfHeaders or
// data directories do not allow writing, or no room or address space is left for a new section.
Placement PlaceResourceSection(std::span<const std::uint8_t> stub, const Headers& headers);

} // namespace pe::detail
