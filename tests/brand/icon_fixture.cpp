/*
 * Builds .ico files in memory: a directory with one fixed-size entry per image, then the image
 * data in the same order. MakeIconFile has IconImageData encode each look as a PNG or a bitmap,
 * and since an entry states its image's size and offset, it holds the encoded images back until
 * the directory is complete. Numbers are little-endian in the icon and bitmap parts but big-endian
 * inside PNG chunks, which is why PutBe32 stands beside the bytes helpers.
 */
#include "tests/brand/icon_fixture.h"

#include "builder/bytes/byte_fields.h"

#include <string_view>
#include <zlib.h>

namespace {

void PutBe32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(std::uint8_t(value >> shift));
    }
}

Bytes BitmapImage(const IconLook& look) {
    const std::uint32_t side = look.side;
    // One mask bit per pixel, each row padded to whole 32-bit words: a side of 16 gives 4 bytes a
    // row, a side of 48 gives 8.
    const std::uint32_t maskRow = (side + 31) / 32 * 4;
    Bytes out;
    // The height is doubled because an icon's bitmap header counts the colour rows and the mask
    // rows together.
    for (std::uint32_t field : {40u, side, 2 * side}) {
        bytes::AppendLe32(out, field);
    }
    bytes::AppendLe16(out, 1);
    bytes::AppendLe16(out, 32);
    bytes::AppendLe32(out, 0);
    bytes::AppendLe32(out, side * side * 4 + maskRow * side);
    for (int i = 0; i < 4; ++i) {
        bytes::AppendLe32(out, 0);
    }
    for (std::uint32_t i = 0; i < side * side; ++i) {
        for (std::uint8_t channel :
             {look.shade, std::uint8_t(255 - look.shade), look.shade, std::uint8_t(0xFF)}) {
            out.push_back(channel);
        }
    }
    out.resize(out.size() + maskRow * side, 0);
    return out;
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
    PutBe32(out, std::uint32_t(data.size()));
    Bytes typed(type.begin(), type.end());
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    // The checksum covers the type and the data but not the length, so those two are joined first.
    PutBe32(out, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
}

Bytes PngImage(const IconLook& look) {
    const std::uint32_t side = look.side;
    Bytes header;
    PutBe32(header, side);
    PutBe32(header, side);
    for (std::uint8_t b : {8, 6, 0, 0, 0}) { // 8 bits per channel, RGBA, no interlace
        header.push_back(b);
    }
    Bytes raw;
    for (std::uint32_t y = 0; y < side; ++y) {
        raw.push_back(0); // no filter
        for (std::uint32_t x = 0; x < side; ++x) {
            for (std::uint8_t channel :
                 {look.shade, std::uint8_t(255 - look.shade), look.shade, std::uint8_t(0xFF)}) {
                raw.push_back(channel);
            }
        }
    }
    // compressBound gives the worst case; compress2 then sets size to the length really used, and
    // the buffer is cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9);
    packed.resize(size);
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

Bytes IconImageData(const IconLook& look) {
    return look.png ? PngImage(look) : BitmapImage(look);
}

Bytes MakeIconFile(const std::vector<IconLook>& looks) {
    Bytes out;
    bytes::AppendLe16(out, 0);
    bytes::AppendLe16(out, 1);
    bytes::AppendLe16(out, std::uint16_t(looks.size()));
    std::vector<Bytes> images;
    // The first image follows the whole directory: with two looks it starts at 6 + 2 * 16 = 38.
    std::uint32_t offset = std::uint32_t(kIconHeaderSize + looks.size() * kIconEntrySize);
    for (const IconLook& look : looks) {
        images.push_back(IconImageData(look));
        // The entry has one byte for each side, so 256 is stored as 0.
        const std::uint8_t side = look.side == 256 ? 0 : std::uint8_t(look.side);
        for (std::uint8_t b : {side, side, std::uint8_t(0), std::uint8_t(0)}) {
            out.push_back(b);
        }
        bytes::AppendLe16(out, 1);
        bytes::AppendLe16(out, 32);
        bytes::AppendLe32(out, std::uint32_t(images.back().size()));
        bytes::AppendLe32(out, offset);
        offset += std::uint32_t(images.back().size());
    }
    for (const Bytes& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}
