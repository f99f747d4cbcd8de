#pragma once
// Writes a new resource directory into a copy of a PE32 image (the launcher stub).
#include "builder/pe/resource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pe {

// A copy of `stub` whose resources are exactly `resources`, in a resource section of its own.
//
// The stub's resource section is replaced in place when it is the image's last section and holds
// the resource directory at its start; otherwise a new ".rsrc" section is appended and the
// resource data directory points there (the old section's bytes stay, unreferenced). The headers
// are made consistent: section table, resource data directory, SizeOfImage,
// SizeOfInitializedData and the PE checksum. Anything after the last section (certificate table,
// overlay, a COFF symbol table) is dropped and the security data directory cleared, so the file
// can be signed afterwards. Name ids are stored in their LookupForm; the directory is sorted as
// the loader's search needs it and has a time stamp of 0, so equal inputs give equal bytes.
//
// Throws FormatError when the stub is not a well-formed PE32 image or has no room in its
// headers for the section it needs, and std::invalid_argument when two resources share type,
// name and language (after LookupForm), a name is longer than kMaxNameLength, or the result would
// not fit a 32-bit image.
std::vector<std::uint8_t> WriteResources(std::span<const std::uint8_t> stub,
                                         std::span<const Resource> resources);

// WriteResources with the stub's own resources kept and `added` put beside them. A stub resource
// whose type (after LookupForm) is the type of any added resource is dropped first, so that
// rebuilding from an earlier output leaves no stale entries of that type behind.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> stub,
                                           std::span<const Resource> added);

} // namespace pe
