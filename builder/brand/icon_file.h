#pragma once
// Reading .ico files: a directory of entries, each pointing at one image (a device-independent
// bitmap with its mask, or a PNG file) somewhere in the file.
#include "builder/brand/byte_fields.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brand {

struct IconImage {
    std::uint16_t width = 0; // pixels, 16 to 256
    std::uint16_t height = 0;
    std::uint8_t colorCount = 0; // palette entries as the directory gives them; 0 for 256 or more
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    bool png = false;
    Bytes data; // the image exactly as the file holds it
};

// Every image of the icon file, in the file's order, after checking the header (reserved 0, type
// 1 for an icon), that there is at least one image, that every entry's data lies within the file
// and shares no byte with another entry's (so the images copied add up to at most the file),
// that each image is 16 to 256 pixels a side, and that each image's own header agrees with its
// entry: the same width and height, and a size that holds all the pixels and mask its bitmap
// header describes (a PNG's chunks must end with IEND inside it, its bit depth one PNG allows).
// Planes and bit count left 0 by the directory are taken from the image. Throws
// std::invalid_argument naming the problem and, where it is one image's, its number.
std::vector<IconImage> ParseIconFile(std::span<const std::uint8_t> file);

} // namespace brand
