#pragma once
// Icon files made to order for the tests: bitmap images with their masks, or PNG images, each in
// a colour of its own so that a reader can tell them apart.
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// What one image of a made icon file looks like.
struct IconLook {
    std::uint16_t side = 0; // pixels, 1 to 256
    bool png = false;
    std::uint8_t shade = 0; // fills the image
};

// The image data of one icon entry: a 32-bit bitmap with an all-visible mask, or an RGBA PNG.
Bytes IconImageData(const IconLook& look);

// A well-formed .ico file holding the images in order.
Bytes MakeIconFile(const std::vector<IconLook>& looks);

// Byte offsets in the file MakeIconFile writes.
inline constexpr std::size_t kIconHeaderSize = 6;
inline constexpr std::size_t kIconEntrySize = 16;
inline std::size_t IconEntryOffset(std::size_t index) {
    return kIconHeaderSize + index * kIconEntrySize;
}
