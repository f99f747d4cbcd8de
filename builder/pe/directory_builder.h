#pragma once
// Lays out a resource directory with its data, ready to be the content of a resource section.
#include "builder/pe/resource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pe::detail {

// True when `a` sorts before `b` in a resource directory: names before ids, names by their code
// units (which in lookup form compares as the loader's case-insensitive search does), shorter
// before longer on a common prefix, ids ascending.
bool IdLess(const ResourceId& a, const ResourceId& b);

// The resources in lookup form, sorted by type, name and language. Throws std::invalid_argument
// for two that share all three and for a name longer than kMaxNameLength.
std::vector<Resource> NormalizeResources(std::span<const Resource> resources);

// The size of the resource directory for `sorted` (as NormalizeResources gives it). Throws
// std::invalid_argument when a table would count more than 65535 named or id entries.
std::uint64_t ResourceDirectorySize(std::span<const Resource> sorted);

// Writes that directory, placed at `sectionRva`, into `out` of exactly that size: the directory
// tables level by level, the data entries, the name strings, then each resource's data on an
// 8-byte boundary, written straight into place. Throws std::invalid_argument when it would pass
// 4 GB of address space or a table would count too many entries.
void WriteResourceDirectory(std::span<const Resource> sorted, std::uint32_t sectionRva,
                            std::span<std::uint8_t> out);

} // namespace pe::detail
