#pragma once
// The group-icon resource: the directory through which the loader picks one of the icon
// resources for the size it needs.
#include "builder/brand/byte_fields.h"
#include "builder/brand/icon_file.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brand {

struct IconGroupEntry {
    std::uint16_t width = 0; // pixels, 1 to 256
    std::uint16_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t bytes = 0;
    std::uint16_t iconId = 0; // the icon resource that holds this image
};

// The group-icon data for images stored as icon resources firstId, firstId + 1, ... in order.
Bytes MakeIconGroup(std::span<const IconImage> images, std::uint16_t firstId);

// The entries of group-icon data. Throws std::invalid_argument when the data is not one.
std::vector<IconGroupEntry> ReadIconGroup(std::span<const std::uint8_t> data);

} // namespace brand
