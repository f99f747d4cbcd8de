#pragma once
// Reads the resources out of a PE32 image file that may come from anywhere.
#include "builder/pe/resource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pe {

// Every resource of the image's resource directory, in directory order (type, then name, then
// language, as stored), each with a copy of its data and its code page. An image without a
// resource directory gives an empty list.
//
// The image is untrusted: every header field, section, directory and entry is checked against the
// bytes given before it is read, so no input makes this read outside `image`, recurse deeper than
// the three levels of a resource directory, visit a directory twice, or copy more data in total
// than the image holds. A certificate table or other bytes after the sections are ignored.
// Throws FormatError naming the first problem found.
std::vector<Resource> ReadResources(std::span<const std::uint8_t> image);

} // namespace pe
