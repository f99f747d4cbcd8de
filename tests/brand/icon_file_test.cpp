// Icon files: every image kept in order with its entry's numbers, the group directory the loader
// reads, and each way a file can be malformed refused with the problem named.
#include "builder/brand/icon_file.h"
#include "builder/brand/icon_group.h"
#include "tests/brand/expect_refusal.h"
#include "tests/brand/icon_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The tests below rely on this order: entries 0 to 2 are bitmaps and entry 3 is the PNG. The
// expected messages count images from 1, so entry 3 is "image 4" there.
const std::vector<IconLook> kSizes = {
    {16, false, 10}, {32, false, 20}, {48, false, 30}, {256, true, 40}};

// Writes the low byte first, as icon files store their numbers. The caller must keep at + 1 inside
// the buffer.
void Set16(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = std::uint8_t(value);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void Set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Set16(bytes, at, std::uint16_t(value));
    Set16(bytes, at + 2, std::uint16_t(value >> 16));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
    // The top byte is widened to unsigned before the shift, because as a promoted int a value of
    // 0x80 or more would reach the sign bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// Where image `index` of a MakeIconFile file starts, and its size field.
std::size_t ImageOffset(const Bytes& icon, std::size_t index) {
    // The last four bytes of a 16-byte directory entry hold the image's offset from the start of
    // the file.
    return Get32(icon, IconEntryOffset(index) + 12);
}
// Counted from the start of a directory entry, not of the file; callers add it to IconEntryOffset.
constexpr std::size_t kSizeField = 8;

TEST(IconFile, KeepsEveryImageInOrderWithItsSizeAndBytes) {
    const std::vector<brand::IconImage> images = brand::ParseIconFile(MakeIconFile(kSizes));
    ASSERT_EQ(images.size(), kSizes.size());
    for (std::size_t i = 0; i < kSizes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(images[i].width, kSizes[i].side);
        EXPECT_EQ(images[i].height, kSizes[i].side);
        EXPECT_EQ(images[i].png, kSizes[i].png);
        EXPECT_EQ(images[i].bitCount, 32);
        EXPECT_EQ(images[i].data, IconImageData(kSizes[i]));
    }
}

TEST(IconFile, TakesPlanesAndBitCountFromTheImageWhenTheDirectoryLeavesThemOut) {
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png ? "PNG" : "bitmap");
        Bytes icon = MakeIconFile({{24, png, 1}});
        // Offsets 4 and 6 of an entry hold its planes and bit count. With both zero, the parser
        // has to get them from the bitmap header or the PNG header.
        Set16(icon, IconEntryOffset(0) + 4, 0);
        Set16(icon, IconEntryOffset(0) + 6, 0);
        const brand::IconImage image = brand::ParseIconFile(icon).at(0);
        EXPECT_EQ(image.planes, 1);
        EXPECT_EQ(image.bitCount, 32); // 8-bit RGBA for the PNG
    }
}

TEST(IconGroup, IsTheFourteenByteEntryDirectoryTheLoaderReads) {
    const std::vector<brand::IconImage> images = brand::ParseIconFile(MakeIconFile(kSizes));
    // The second argument is the resource id of the first image; the ids then count up, which
    // gives 1 to 4 here.
    const Bytes group = brand::MakeIconGroup(images, 1);
    ASSERT_EQ(group.size(), 6 + 14 * kSizes.size());
    const Bytes header(group.begin(), group.begin() + 6);
    EXPECT_EQ(header, (Bytes{0, 0, 1, 0, 4, 0}));
    // 16x16, no palette, 1 plane, 32 bits, 1128 bytes, icon resource 1.
    const Bytes first(group.begin() + 6, group.begin() + 20);
    // The size bytes 0x68, 0x04 read as 0x0468, or 1128: a 40-byte header, 16 * 16 * 4 = 1024
    // bytes of pixels and a mask of 16 rows of 4 bytes.
    EXPECT_EQ(first, (Bytes{16, 16, 0, 0, 1, 0, 32, 0, 0x68, 0x04, 0, 0, 1, 0}));
    EXPECT_EQ(group[6 + 3 * 14], 0) << "256 pixels are stored as 0";

    const std::vector<brand::IconGroupEntry> read = brand::ReadIconGroup(group);
    ASSERT_EQ(read.size(), kSizes.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        // For the last entry this also checks that a stored 0 is read back as 256.
        EXPECT_EQ(read[i].width, kSizes[i].side);
        EXPECT_EQ(read[i].bytes, images[i].data.size());
        EXPECT_EQ(read[i].iconId, i + 1);
    }
    // A group one byte short of its 62 must be refused, not read with a truncated last entry.
    EXPECT_THROW(brand::ReadIconGroup(Bytes(group.begin(), group.end() - 1)),
                 std::invalid_argument);
}

// One way to spoil a good icon file, with a part of the message that the refusal must contain.
struct BadIcon {
    const char* label;
    std::function<void(Bytes&)> damage; // applied to MakeIconFile(kSizes)
    const char* problem;
};

// GoogleTest finds this overload by the argument's namespace and prints the label instead of the
// struct's raw bytes.
void PrintTo(const BadIcon& c, std::ostream* out) {
    *out << c.label;
}

// Each case damages one thing, so that the expected check is the one that answers. Within an
// entry, bytes 0 and 1 are width and height; within a bitmap, offset 14 is the bit count and 16
// the compression; a PNG's bit depth is its byte 24. The 48-pixel image takes 40 + 48 * 48 * 4 +
// 48 * 8 = 9640 bytes, as mask rows are padded to 4 bytes. A size of 1129 is one more than the
// first image has, so it reaches into the second.
const BadIcon kBadIcons[] = {
    {"TooShortForAHeader", [](Bytes& b) { b.resize(4); }, "too short for an icon file header"},
    {"ReservedWordSet", [](Bytes& b) { Set16(b, 0, 1); }, "not an icon file"},
    {"ACursorFile", [](Bytes& b) { Set16(b, 2, 2); }, "a cursor file, not an icon file"},
    {"NoImages", [](Bytes& b) { Set16(b, 4, 0); }, "holds no images"},
    {"DirectoryPastTheEnd", [](Bytes& b) { b.resize(40); }, "runs past the end of the file"},
    {"EntryPointsOutsideTheFile", [](Bytes& b) { Set32(b, IconEntryOffset(2) + 12, 0x7FFFFFF0); },
     "image 3: its 9640 bytes at offset 2147483632 lie outside the file"},
    {"LastImageCutShort", [](Bytes& b) { b.pop_back(); }, "image 4:"},
    {"EntryWithNoBytes", [](Bytes& b) { Set32(b, IconEntryOffset(1) + kSizeField, 0); },
     "image 2: its directory entry gives it no bytes"},
    {"EntrySizeSmallerThanItsBitmap",
     [](Bytes& b) { Set32(b, IconEntryOffset(0) + kSizeField, 1000); },
     "image 1: its 16x16 bitmap needs 1128 bytes but the directory gives it 1000"},
    {"EntryWidthNotTheBitmaps", [](Bytes& b) { b[IconEntryOffset(1)] = 16; },
     "image 2: the directory says 16x32 but its bitmap is 32x32"},
    {"EntryHeightNotThePngs", [](Bytes& b) { b[IconEntryOffset(3) + 1] = 128; },
     "image 4: the directory says 256x128 but its PNG is 256x256"},
    {"PngCutShortByItsEntry",
     [](Bytes& b) {
         const std::size_t field = IconEntryOffset(3) + kSizeField;
         // Twelve bytes is the length of a PNG's closing IEND chunk. The file itself stays whole,
         // so the entry still lies inside it and the PNG check has to notice.
         Set32(b, field, Get32(b, field) - 12);
     },
     "image 4: its PNG data is cut short"},
    {"BitmapOfSevenBitsPerPixel", [](Bytes& b) { Set16(b, ImageOffset(b, 0) + 14, 7); },
     "image 1: its bitmap has 7 bits per pixel"},
    {"CompressedBitmap", [](Bytes& b) { Set32(b, ImageOffset(b, 1) + 16, 1); },
     "image 2: its bitmap is compressed"},
    {"NeitherPngNorBitmap", [](Bytes& b) { Set32(b, ImageOffset(b, 2), 0x12345678); },
     "image 3: neither a PNG nor a bitmap"},
    {"TwoEntriesNamingOneImage",
     [](Bytes& b) {
         // The whole entry is copied, so its size and dimensions still agree with the bitmap it
         // points to, and the overlap is what remains to be refused.
         std::copy_n(b.begin() + IconEntryOffset(0), kIconEntrySize,
                     b.begin() + IconEntryOffset(2));
     },
     "image 3: its bytes overlap those of image 1"},
    {"EntryReachingIntoTheNextImage",
     [](Bytes& b) { Set32(b, IconEntryOffset(0) + kSizeField, 1129); },
     "image 2: its bytes overlap those of image 1"},
    {"SmallerThanSixteenPixels", [](Bytes& b) { b[IconEntryOffset(0)] = 1; },
     "image 1: it is 1x16; icon images are 16 to 256 pixels a side"},
    {"PngBitDepthPngDoesNotAllow", [](Bytes& b) { b[ImageOffset(b, 3) + 24] = 255; },
     "image 4: its PNG header gives a bit depth of 255 for colour type 6"},
};

class BadIconFiles : public ::testing::TestWithParam<BadIcon> {};

TEST_P(BadIconFiles, AreRefusedWithTheProblemNamed) {
    // Every case starts from a fresh file, so damage never carries over to the next.
    Bytes icon = MakeIconFile(kSizes);
    GetParam().damage(icon);
    // An exception of another type is not caught by ExpectRefusal and fails the test as well.
    ExpectRefusal([&] { brand::ParseIconFile(icon); }, GetParam().problem);
}

// The labels become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadIconFiles, ::testing::ValuesIn(kBadIcons),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.label); });

} // namespace
