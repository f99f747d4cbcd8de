#pragma once
// Reads the resources out of a PE32 image file that may come from anywhere.
#include "builder/pe/resource.h"
#include "builder/pe/resource_tree.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace pe {

// Every resource of the image's resource directory, in directory order (type, then name, then
// language, as stored), each with a copy of its data and its code page. An image without a
// resource directory gives an empty list.
//
// The image is checked as ReadResourceTree checks it (entries out of order are kept as they are).
// Each resource gets its own copy of its type and name, so this is for images whose resources
// are all wanted, such as a stub; to inspect an untrusted image, walk its ResourceTree instead.
// The copies, with a record of a few dozen bytes per resource, may not add up to more than the
// image holds, which is checked before any is made. A certificate table or other bytes after the
// sections are ignored. Throws FormatError naming the first problem found.
std::vector<Resource> ReadResources(std::span<const std::uint8_t> image);

// For each type of `tree` that `keep` accepts, in directory order, its first resource as stored
// (first name, first language), with a view of its data in the tree's image instead of a copy:
// what a reader that looks at one resource of a type needs, at a cost of one record per type
// however many entries a hostile directory holds.
std::vector<Resource> FirstOfEachType(const ResourceTree& tree,
                                      const std::function<bool(const ResourceId& type)>& keep);

} // namespace pe
