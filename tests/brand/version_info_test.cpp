// The version block: read from what the resource compiler wrote for the launcher, written back to
// exactly those bytes, edited, and read back; damaged blocks refused; version numbers as users
// write them.
#include "builder/brand/utf16.h"
#include "builder/brand/version_info.h"
#include "builder/pe/resource_reader.h"
#include "tests/brand/expect_refusal.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// The launcher's version block, as the resource compiler wrote it into the cross build's stub.
class VersionBlock : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream in(LAUNCHER_STUB_IMAGE, std::ios::binary);
        // Skipping here or failing the assertion below keeps the test body from running, so each
        // test can rely on stub_ being filled.
        if (!in) {
            GTEST_SKIP() << "no launcher stub at " << LAUNCHER_STUB_IMAGE << " (cross build off?)";
        }
        const brand::Bytes image((std::istreambuf_iterator<char>(in)), {});
        for (const pe::Resource& resource : pe::ReadResources(image)) {
            if (resource.type == pe::ResourceId(pe::kTypeVersion)) {
                // Copied, because image ends with SetUp while the tests use the block later.
                stub_.assign(resource.data.begin(), resource.data.end());
            }
        }
        ASSERT_FALSE(stub_.empty()) << "the stub has no version block";
    }

    brand::Bytes stub_;
};

TEST_F(VersionBlock, ReadsTheResourceCompilersBlockAndWritesTheSameBytes) {
    const brand::Bytes& stub = stub_;
    const brand::VersionInfo info = brand::ReadVersionInfo(stub);
    EXPECT_EQ(brand::VersionText(brand::FileVersion(info)), "1.0.0.0");
    EXPECT_EQ(info.fixed.fileOs, 0x40004u);
    // The block stores the language 0x0409 and then the code page 0x04B0 as 16-bit words. Read as
    // one little-endian number the language becomes the lower half, whereas the table key below
    // writes it first.
    EXPECT_EQ(info.translations, (std::vector<std::uint32_t>{0x04B00409}));
    ASSERT_EQ(info.tables.size(), 1u);
    EXPECT_EQ(info.tables[0].key, u"040904B0");
    const std::pair<std::u16string, std::u16string> company{u"CompanyName",
                                                            u"Setup Launcher Project"};
    EXPECT_NE(std::find(info.tables[0].strings.begin(), info.tables[0].strings.end(), company),
              info.tables[0].strings.end());
    EXPECT_EQ(info.tables[0].strings.size(), 7u);

    // Comparing bytes also covers padding and length fields, which a comparison of the parsed
    // values would not show.
    EXPECT_EQ(brand::WriteVersionInfo(info), stub);
}

TEST_F(VersionBlock, EditsReadBackExactly) {
    brand::VersionInfo info = brand::ReadVersionInfo(stub_);
    // 65535 fills its 16-bit half completely, so a slip in packing would spill into a neighbour.
    brand::SetFileVersion(info, {2, 5, 65535, 17});
    brand::SetProductVersion(info, {3, 0, 0, 1});
    brand::SetVersionString(info, u"CompanyName", u"Example Ltd");
    // The emoji lies outside the 16-bit range and takes two UTF-16 units, so the stored length has
    // to count units, not characters.
    brand::SetVersionString(info, u"LegalCopyright", brand::Utf16FromUtf8("© 2026 Ex 😀"));
    brand::SetVersionString(info, u"Comments", u""); // odd lengths and an empty value
    const brand::VersionInfo read = brand::ReadVersionInfo(brand::WriteVersionInfo(info));
    EXPECT_EQ(read, info);
    EXPECT_EQ(brand::VersionText(brand::FileVersion(read)), "2.5.65535.17");
    EXPECT_EQ(brand::VersionText(brand::ProductVersion(read)), "3.0.0.1");
    const auto& strings = read.tables.at(0).strings;
    EXPECT_EQ(strings.front().first, u"CompanyName") << "an edited key keeps its place";
    EXPECT_EQ(strings.back().first, u"Comments") << "a new key goes last";
}

TEST(DefaultVersionBlock, GetsAStringTableForItsTranslationWhenAStringIsSet) {
    brand::VersionInfo info = brand::DefaultVersionInfo();
    brand::SetVersionString(info, u"ProductName", u"Example");
    const brand::VersionInfo read = brand::ReadVersionInfo(brand::WriteVersionInfo(info));
    ASSERT_EQ(read.tables.size(), 1u);
    EXPECT_EQ(read.tables[0].key, u"040904B0");
    EXPECT_EQ(read.fixed.fileType, 1u);
}

TEST(DefaultVersionBlock, HoldsUpTo65535BytesAndSaysHowFarOverALargerBlockWouldBe) {
    const auto withComments = [](std::size_t units) {
        brand::VersionInfo info = brand::DefaultVersionInfo();
        brand::SetVersionString(info, u"ProductName", u"Example");
        brand::SetVersionString(info, u"Comments", std::u16string(units, u'c'));
        return info;
    };
    // Each code unit adds two bytes; the largest string that fits is found by growing one.
    std::size_t units = 32000;
    brand::Bytes largest = brand::WriteVersionInfo(withComments(units));
    for (;; ++units) {
        try {
            // When this throws, largest keeps its old value and units is not raised, so both still
            // describe the last block that fitted.
            largest = brand::WriteVersionInfo(withComments(units + 1));
        } catch (const brand::VersionBlockTooLarge& error) {
            EXPECT_GT(error.Size(), brand::kLargestVersionBlock);
            // One more unit adds two bytes, and padding to a 4-byte boundary can add two more.
            EXPECT_LE(error.Size(), largest.size() + 4);
            // For a size of 65536 the message must read "65536 bytes, 1 more than the 65535 it can
            // hold".
            const std::string over = std::to_string(error.Size()) + " bytes, " +
                                     std::to_string(error.Size() - brand::kLargestVersionBlock) +
                                     " more than the 65535 it can hold";
            EXPECT_NE(std::string(error.what()).find(over), std::string::npos) << error.what();
            break;
        }
    }
    // The next size is at least 65536 and at most 4 more than this one, so this one must be at
    // least 65532.
    EXPECT_GT(largest.size(), brand::kLargestVersionBlock - 4) << "the whole limit is usable";
    EXPECT_EQ(brand::ReadVersionInfo(largest), withComments(units))
        << "every length fits its field";
}

TEST_F(VersionBlock, DamagedBlocksAreRefusedNotReadPastTheirEnd) {
    const brand::Bytes& good = stub_;
    // Returns a copy of the good block with the 16-bit little-endian field at the offset
    // overwritten.
    const auto damaged = [&](std::size_t at, std::uint16_t value) {
        brand::Bytes bytes = good;
        bytes[at] = std::uint8_t(value);
        bytes[at + 1] = std::uint8_t(value >> 8);
        return bytes;
    };
    // The offsets follow the layout. The length is at 0 and the key at 6, after three 16-bit
    // fields. The key VS_VERSION_INFO with its terminator takes 32 bytes and ends at 38, padded to
    // 40, where the fixed part starts with its signature. That part is 52 bytes long, so the first
    // child's length is at 92. A stated length of 20 ends the block in the middle of the key.
    const std::pair<const char*, brand::Bytes> kCases[] = {
        {"empty", {}},
        {"cut inside the header", brand::Bytes(good.begin(), good.begin() + 4)},
        {"cut before its stated end", brand::Bytes(good.begin(), good.end() - 2)},
        {"a length below the header", damaged(0, 2)},
        {"another key", damaged(6, 'X')},
        {"no fixed-part signature", damaged(40, 0)},
        {"a child longer than its parent", damaged(92, 0xFFFF)},
        {"a key without its terminator", damaged(0, 20)},
    };
    for (const auto& [label, bytes] : kCases) {
        SCOPED_TRACE(label);
        EXPECT_THROW(brand::ReadVersionInfo(bytes), std::invalid_argument);
    }
}

TEST(VersionNumber, TakesFourNumbersUpTo65535AndSaysWhatIsWrongOtherwise) {
    // Leading zeros do not count towards the limit: 0000000000065535 is 65535, so the value
    // decides and not the number of digits.
    EXPECT_EQ(brand::ParseVersionNumber("1.2.3.4"), (brand::VersionNumber{1, 2, 3, 4}));
    EXPECT_EQ(brand::ParseVersionNumber("65535.0.00010.0000000000065535"),
              (brand::VersionNumber{65535, 0, 10, 65535}));
    // The twenty nines exceed even 64 bits, so the check must catch the overflow before the value
    // wraps. The semicolon after "has 1 number" makes sure that no plural s slips in.
    const std::pair<const char*, const char*> kBad[] = {
        {"1.2.3", "has 3 numbers"},
        {"1.2.3.4.5", "has 5 numbers"},
        {"7", "has 1 number;"},
        {"1.2.3.65536", "65536 is over 65535"},
        {"1.2.3.99999999999999999999", "is over 65535"},
        {"1.2.x.4", "not a version of the form A.B.C.D"},
        {"1..3.4", "not a version of the form"},
        {"1.2.3.4 ", "not a version of the form"},
        {"-1.2.3.4", "not a version of the form"},
        {"1,2,3,4", "not a version of the form"},
        {"", "not a version of the form"},
    };
    for (const auto& bad : kBad) {
        SCOPED_TRACE(bad.first);
        ExpectRefusal([&] { brand::ParseVersionNumber(bad.first); }, bad.second);
    }
}

TEST(Utf16, ConvertsBothWaysAndRefusesWhatIsNotUtf8) {
    // The text has characters of one, two, three and four UTF-8 bytes.
    const std::string text = "Ex © € 😀";
    EXPECT_EQ(brand::Utf16FromUtf8(text), u"Ex © € 😀");
    EXPECT_EQ(brand::Utf8FromUtf16(brand::Utf16FromUtf8(text)), text);
    // A lone surrogate is not refused in this direction but becomes U+FFFD, the replacement
    // character.
    EXPECT_EQ(brand::Utf8FromUtf16(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // In order: a continuation byte with no start, a sequence cut short, an overlong slash, an
    // encoded surrogate, and a value just above U+10FFFF.
    for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(brand::Utf16FromUtf8(bad), std::invalid_argument);
    }
}

} // namespace
