/*
 * Turns a list of icon images into the directory that a group-icon resource holds, and parses such
 * a directory back into entries. Both directions walk the same layout, a 6-byte header and then
 * one 14-byte entry for each image. The image bytes themselves do not pass through here, only
 * their size and the id to find them by.
 */
#include "builder/brand/icon_group.h"

#include "builder/brand/icon_format.h"

#include <stdexcept>

namespace brand {

namespace {

using namespace icon_format;

// Each entry is 14 bytes: those of an .ico file's 16 with the image offset replaced by the 16-bit
// id of the icon resource.
constexpr std::uint32_t kEntrySize = 14;
constexpr std::uint32_t kEntryId = 12;

} // namespace

Bytes MakeIconGroup(std::span<const IconImage> images, std::uint16_t firstId) {
    Bytes out;
    bytes::AppendLe16(out, 0);
    bytes::AppendLe16(out, kTypeIcon);
    bytes::AppendLe16(out, static_cast<std::uint16_t>(images.size()));
    std::uint16_t id = firstId;
    for (const IconImage& image : images) {
        out.push_back(StoredSide(image.width));
        out.push_back(StoredSide(image.height));
        out.push_back(image.colorCount);
        out.push_back(0);
        bytes::AppendLe16(out, image.planes);
        bytes::AppendLe16(out, image.bitCount);
        bytes::AppendLe32(out, static_cast<std::uint32_t>(image.data.size()));
        // Ids follow the order of the images, so the icon resources have to be stored in that
        // order: with firstId 5, the third image is looked up as 7.
        bytes::AppendLe16(out, id++);
    }
    return out;
}

std::vector<IconGroupEntry> ReadIconGroup(std::span<const std::uint8_t> data) {
    if (data.size() < kHeaderSize || bytes::ReadLe16(data, 0) != 0 ||
        bytes::ReadLe16(data, kHeaderType) != kTypeIcon) {
        throw std::invalid_argument("not a group-icon directory");
    }
    const std::uint16_t count = bytes::ReadLe16(data, kHeaderCount);
    // Checked for the whole table before the loop cuts entries out of it: 3 entries need 6 + 42 =
    // 48 bytes.
    if (!bytes::FitsWithin(data.size(), kHeaderSize, std::uint64_t{count} * kEntrySize)) {
        throw std::invalid_argument("its " + std::to_string(count) + " entries run past its end");
    }
    std::vector<IconGroupEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = data.subspan(kHeaderSize + i * kEntrySize, kEntrySize);
        entries.push_back(
            {Pixels(entry[0]), Pixels(entry[1]), bytes::ReadLe16(entry, kEntryBitCount),
             bytes::ReadLe32(entry, kEntryBytesInRes), bytes::ReadLe16(entry, kEntryId)});
    }
    return entries;
}

} // namespace brand
