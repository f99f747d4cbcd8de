/*
 * Checks an icon file and copies its images out, one IconImage per directory entry. ParseIconFile
 * first checks the header and the extent of the directory, then that no two images share bytes,
 * and only after that lets ReadEntry copy each image and pass it to the PNG or the bitmap check.
 * Those compare the image's own header with its directory entry and fill in the planes and bit
 * count the directory left 0. A failed check ends the whole parse with std::invalid_argument, so a
 * partly checked list is never returned.
 */
#include "builder/brand/icon_file.h"

#include "builder/brand/icon_format.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace brand {

namespace {

using namespace icon_format;

// A directory entry of the file ends with the image's offset in the file.
constexpr std::uint32_t kEntrySize = 16;
constexpr std::uint32_t kEntryImageOffset = 12;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kPngChunkOverhead = 12; // length, type, CRC
constexpr std::uint32_t kPngIhdrSize = 13;
constexpr std::uint32_t kPngTypeIhdr = 0x49484452;
constexpr std::uint32_t kPngTypeIend = 0x49454E44;
// Counted from the start of the image: 8 bytes of signature, 4 each of chunk length and type, then
// 4 each of width and height.
constexpr std::uint32_t kPngBitDepth = 24; // in the header chunk, after its width and height
constexpr std::uint32_t kPngColourType = 25;

// BITMAPINFOHEADER, at the start of a bitmap image.
constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint32_t kBitmapWidth = 4;
constexpr std::uint32_t kBitmapHeight = 8;
constexpr std::uint32_t kBitmapPlanes = 12;
constexpr std::uint32_t kBitmapBitCount = 14;
constexpr std::uint32_t kBitmapCompression = 16;
constexpr std::uint32_t kBitmapColorsUsed = 32;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitfields = 3;
constexpr std::uint32_t kBitfieldMasksSize = 12;
constexpr std::uint32_t kPaletteEntrySize = 4;

std::string Dimensions(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Takes the index counted from 0 and reports it counted from 1, so index 1 is "image 2".
[[noreturn]] void Refuse(std::size_t index, const std::string& problem) {
    throw std::invalid_argument("image " + std::to_string(index + 1) + ": " + problem);
}

// The sides arrive as 64-bit values so that nothing is cut off before the comparison: a width of
// 65552 reduced to 16 bits would pass for 16.
void CheckSides(std::size_t index, const IconImage& image, std::uint64_t width,
                std::uint64_t height, const char* kind) {
    if (width != image.width || height != image.height) {
        Refuse(index, "the directory says " + Dimensions(image.width, image.height) + " but its " +
                          kind + " is " + Dimensions(width, height));
    }
}

// Samples per pixel of each PNG colour type: grey, -, RGB, palette, grey and alpha, -, RGBA.
std::uint16_t PngChannels(std::uint8_t colourType) {
    static constexpr std::uint8_t kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    // The result is 0 for the gaps in the table and for types past its end, which IsPngDepth then
    // refuses.
    return colourType < std::size(kChannels) ? kChannels[colourType] : 0;
}

// The bit depths PNG allows: any power of two up to 16 for grey, up to 8 for a palette, and 8
// or 16 for the colour types with more than one sample.
bool IsPngDepth(std::uint8_t colourType, std::uint8_t depth) {
    const bool powerOfTwo = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    switch (PngChannels(colourType)) {
    case 0:
        return false;
    case 1:
        // Grey and palette images both have one sample per pixel, so the colour type has to decide
        // whether 16 bits are allowed.
        return powerOfTwo && (colourType == 0 || depth <= 8);
    default:
        return depth == 8 || depth == 16;
    }
}

// The loader picks among an icon's images by the directory's planes and bit count; where the file
// leaves them 0, the image's own are filled in.
void FillDepth(IconImage& image, std::uint16_t bitsPerPixel) {
    if (image.planes == 0) {
        image.planes = 1;
    }
    // Only a 0 is replaced; a bit count the directory does give is kept even where the image has
    // another.
    if (image.bitCount == 0) {
        image.bitCount = bitsPerPixel;
    }
}

void CheckPng(std::size_t index, IconImage& image) {
    const std::span<const std::uint8_t> data = image.data;
    // 8 + 12 + 13 = 33 bytes, the signature and a complete header chunk. Once this much is known
    // to be there, the reads at fixed offsets below stay inside the data.
    const std::uint64_t ihdrEnd = kPngSignature.size() + kPngChunkOverhead + kPngIhdrSize;
    if (data.size() < ihdrEnd || bytes::ReadBe32(data, 8) != kPngIhdrSize ||
        bytes::ReadBe32(data, 12) != kPngTypeIhdr) {
        Refuse(index, "its PNG data has no image header");
    }
    CheckSides(index, image, bytes::ReadBe32(data, 16), bytes::ReadBe32(data, 20), "PNG");
    const std::uint8_t depth = data[kPngBitDepth];
    const std::uint8_t colourType = data[kPngColourType];
    if (!IsPngDepth(colourType, depth)) {
        Refuse(index, "its PNG header gives a bit depth of " + std::to_string(depth) +
                          " for colour type " + std::to_string(colourType) +
                          ", which PNG does not allow");
    }
    // Bits per pixel are bits per sample times samples: depth 8 with colour type 6 gives 8 * 4 =
    // 32.
    FillDepth(image, depth * PngChannels(colourType));
    // Walks from chunk to chunk until IEND. Every step moves on by at least the 12 bytes of
    // overhead, so the loop ends even on chunks with no content.
    for (std::uint64_t at = kPngSignature.size();
         bytes::FitsWithin(data.size(), at, kPngChunkOverhead);) {
        // Added in 64 bits, since a chunk length close to the 32-bit limit would otherwise wrap to
        // a small step.
        const std::uint64_t chunkSize =
            std::uint64_t{bytes::ReadBe32(data, at)} + kPngChunkOverhead;
        if (!bytes::FitsWithin(data.size(), at, chunkSize)) {
            break;
        }
        // The chunk is already known to lie inside the data, so an IEND that is itself cut off
        // does not count. Bytes after it are accepted.
        if (bytes::ReadBe32(data, at + 4) == kPngTypeIend) {
            return;
        }
        at += chunkSize;
    }
    Refuse(index, "its PNG data is cut short: the directory's size of " +
                      std::to_string(data.size()) + " bytes ends before the image does");
}

// Bytes of one row of pixels at bitCount bits each, rows being padded to 4 bytes.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bitCount) {
    // Rounds the bits up to whole 32-bit units: 33 pixels at 1 bit need 64 / 32 = 2 units, so 8
    // bytes.
    return (width * bitCount + 31) / 32 * 4;
}

std::uint64_t PaletteEntries(std::size_t index, std::uint32_t bitCount, std::uint32_t used) {
    // Above 8 bits the pixels hold colours rather than palette indexes, so a palette is optional
    // and its stated count is taken as it is.
    if (bitCount > 8) {
        return used;
    }
    const std::uint32_t most = 1u << bitCount;
    if (used > most) {
        Refuse(index, "its bitmap claims " + std::to_string(used) + " palette colours for " +
                          std::to_string(bitCount) + " bits per pixel");
    }
    // A count of 0 stands for the full palette, 16 colours at 4 bits.
    return used == 0 ? most : used;
}

void CheckBitmap(std::size_t index, IconImage& image) {
    const std::span<const std::uint8_t> data = image.data;
    // Data too short to hold the size field counts as a header of size 0, so the next check
    // refuses it too. That check also guarantees the 40 bytes that the reads below rely on.
    const std::uint32_t headerSize = data.size() >= 4 ? bytes::ReadLe32(data, 0) : 0;
    if (headerSize < kBitmapInfoSize || headerSize > data.size()) {
        Refuse(index, "neither a PNG nor a bitmap with a complete header");
    }
    const auto width = static_cast<std::int32_t>(bytes::ReadLe32(data, kBitmapWidth));
    // A 32-pixel icon stores 64 here, which is halved for the comparison. Both sides are read as
    // signed, and a negative width turns into a huge unsigned number that matches no directory
    // entry.
    const auto doubledHeight = static_cast<std::int32_t>(bytes::ReadLe32(data, kBitmapHeight));
    // The height counts the colour rows and the mask rows below them.
    CheckSides(index, image, std::uint64_t(std::int64_t{width}),
               std::uint64_t(std::int64_t{doubledHeight} / 2), "bitmap");
    const std::uint16_t bitCount = bytes::ReadLe16(data, kBitmapBitCount);
    const std::uint32_t compression = bytes::ReadLe32(data, kBitmapCompression);
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                            bitCount == 24 || bitCount == 32;
    if (bytes::ReadLe16(data, kBitmapPlanes) != 1) {
        Refuse(index, "its bitmap does not have the one colour plane of a bitmap");
    }
    if (!knownDepth) {
        Refuse(index, "its bitmap has " + std::to_string(bitCount) +
                          " bits per pixel, not one of 1, 4, 8, 16, 24 and 32");
    }
    // Bit fields describe pixels of 16 bits or more; with fewer bits, this compression value is
    // refused like the others.
    const bool bitfields = compression == kCompressionBitfields && bitCount >= 16;
    if (compression != kCompressionNone && !bitfields) {
        Refuse(index, "its bitmap is compressed (" + std::to_string(compression) +
                          "), which icons cannot be");
    }
    // Three colour masks follow a header of the basic size as 12 extra bytes. With a longer header
    // nothing is added for them.
    const std::uint64_t masks = bitfields && headerSize == kBitmapInfoSize ? kBitfieldMasksSize : 0;
    // Header, masks, palette, then a colour row and a 1-bit mask row for each line of the image.
    // At 32x32 with 32 bits and no palette that is 40 + (128 + 4) * 32 = 4264 bytes. The sum is
    // made in 64 bits, so a large palette count cannot wrap it, and data longer than needed is
    // accepted.
    const std::uint64_t needed =
        headerSize + masks +
        PaletteEntries(index, bitCount, bytes::ReadLe32(data, kBitmapColorsUsed)) *
            kPaletteEntrySize +
        (RowBytes(image.width, bitCount) + RowBytes(image.width, 1)) * image.height;
    if (needed > data.size()) {
        Refuse(index, "its " + Dimensions(image.width, image.height) + " bitmap needs " +
                          std::to_string(needed) + " bytes but the directory gives it " +
                          std::to_string(data.size()));
    }
    FillDepth(image, bitCount);
}

// The caller must have checked that the directory lies inside the file, as ParseIconFile does,
// because subspan does not check.
std::span<const std::uint8_t> Entry(std::span<const std::uint8_t> file, std::size_t index) {
    return file.subspan(kHeaderSize + index * kEntrySize, kEntrySize);
}

// Each image is copied into the output once per entry naming it, so entries that share bytes
// would let a small file ask for any amount of memory; apart, the copies add up to at most the
// file's size.
void CheckImagesApart(std::span<const std::uint8_t> file, std::size_t count) {
    // Offset and size are widened to 64 bits so that their sum cannot wrap around.
    struct Extent {
        std::uint64_t offset, size;
        std::size_t index;
    };
    std::vector<Extent> extents;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = Entry(file, i);
        extents.push_back({bytes::ReadLe32(entry, kEntryImageOffset),
                           bytes::ReadLe32(entry, kEntryBytesInRes), i});
    }
    // Once sorted by offset, comparing neighbours is enough: if no image reaches into the next
    // one, none reaches any later one. Equal offsets are ordered by index to keep the outcome the
    // same on each run.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.index < b.index;
    });
    for (std::size_t i = 1; i < extents.size(); ++i) {
        const Extent& before = extents[i - 1];
        const Extent& after = extents[i];
        // Images may touch: one of 100 bytes at offset 22 ends where the next may start, at 122.
        if (after.offset < before.offset + before.size) {
            // The message is given to the later entry of the directory, whichever comes first in
            // the file: for entries 2 and 5 it is image 5 that overlaps image 2.
            const auto [first, second] = std::minmax(before.index, after.index);
            Refuse(second, "its bytes overlap those of image " + std::to_string(first + 1) +
                               "; each entry must have an image of its own");
        }
    }
}

void CheckSideRange(std::size_t index, const IconImage& image) {
    // Testing the shorter side covers both, so 32x8 is refused.
    if (std::min(image.width, image.height) < kSmallestSide) {
        Refuse(index, "it is " + Dimensions(image.width, image.height) + "; icon images are " +
                          std::to_string(kSmallestSide) + " to " + std::to_string(kLargestSide) +
                          " pixels a side");
    }
}

IconImage ReadEntry(std::span<const std::uint8_t> file, std::size_t index) {
    const auto entry = Entry(file, index);
    IconImage image;
    image.width = Pixels(entry[0]);
    image.height = Pixels(entry[1]);
    image.colorCount = entry[2];
    image.planes = bytes::ReadLe16(entry, kEntryPlanes);
    image.bitCount = bytes::ReadLe16(entry, kEntryBitCount);
    const std::uint32_t size = bytes::ReadLe32(entry, kEntryBytesInRes);
    const std::uint32_t offset = bytes::ReadLe32(entry, kEntryImageOffset);
    // The size, range and side checks all come before the copy, so an entry that fails them costs
    // no memory.
    if (size == 0) {
        Refuse(index, "its directory entry gives it no bytes");
    }
    if (!bytes::FitsWithin(file.size(), offset, size)) {
        Refuse(index, "its " + std::to_string(size) + " bytes at offset " + std::to_string(offset) +
                          " lie outside the file (" + std::to_string(file.size()) + " bytes)");
    }
    CheckSideRange(index, image);
    const auto data = file.subspan(offset, size);
    image.data.assign(data.begin(), data.end());
    // The directory does not say which format an image has, so the first 8 bytes decide; whatever
    // lacks the PNG signature is checked as a bitmap.
    image.png = data.size() >= kPngSignature.size() &&
                std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin());
    if (image.png) {
        CheckPng(index, image);
    } else {
        CheckBitmap(index, image);
    }
    return image;
}

} // namespace

std::vector<IconImage> ParseIconFile(std::span<const std::uint8_t> file) {
    if (file.size() < kHeaderSize) {
        throw std::invalid_argument("too short for an icon file header");
    }
    const std::uint16_t type = bytes::ReadLe16(file, kHeaderType);
    // The first field must be 0 for icons and cursors alike. A cursor file is told apart only to
    // give a clearer message.
    if (bytes::ReadLe16(file, 0) != 0 || type != kTypeIcon) {
        throw std::invalid_argument(type == kTypeCursor && bytes::ReadLe16(file, 0) == 0
                                        ? "a cursor file, not an icon file"
                                        : "not an icon file (its header is not that of one)");
    }
    const std::uint16_t count = bytes::ReadLe16(file, kHeaderCount);
    if (count == 0) {
        throw std::invalid_argument("the icon file holds no images");
    }
    // Has to come before the first call of Entry. Three images need 48 bytes after the header.
    if (!bytes::FitsWithin(file.size(), kHeaderSize, std::uint64_t{count} * kEntrySize)) {
        throw std::invalid_argument("its directory of " + std::to_string(count) +
                                    " images runs past the end of the file");
    }
    // Runs before any image is copied, since it is what keeps the copies within the size of the
    // file.
    CheckImagesApart(file, count);
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        images.push_back(ReadEntry(file, i));
    }
    return images;
}

} // namespace brand
