/*
 * Checks the resource writer by reading back what it wrote. The fixture tests use the real
 * launcher stub and are skipped when it was not built; the others use small crafted images whose
 * alignment, section order or header space is set for the case. Between them they cover the order
 * of entries, repeatable output, checksum and signature handling, where a new section goes, and
 * the inputs that must be refused.
 */
#include "builder/bytes/byte_fields.h"
#include "builder/pe/format_error.h"
#include "builder/pe/image.h"
#include "builder/pe/resource_reader.h"
#include "builder/pe/resource_writer.h"
#include "crafted_image.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace pe_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a language-neutral resource of the payload type. The names go in with mixed case and are
// expected back in upper case, which is the form stored in the image.
pe::Resource Payload(const char* name, std::string_view data) {
    return {pe::NamedId("MyRes"), pe::NamedId(name), pe::kLanguageNeutral, 0,
            Bytes(data.begin(), data.end())};
}

// Mixed case, as callers ask for them; odd sizes, so that data alignment matters.
std::vector<pe::Resource> FullPayload() {
    // The list is deliberately unsorted, and PackA has no data, so sorting and zero-length entries
    // are both exercised.
    return {Payload("Uninstall", "uninstaller"),
            Payload("Pack2", "second pack"),
            Payload("Install", "installer!"),
            Payload("Pack10", "sixteenth"),
            Payload("Logo", "BM"),
            Payload("PackA", ""),
            Payload("Pack1", "first"),
            Payload("Settings", "k=v")};
}

std::vector<pe::Resource> ShortPayload() {
    return {Payload("Pack1", "only pack")};
}

// Reduces resources to type/name/language, in the order read. Data and code page are left out, so
// tests that care about them compare these separately.
std::vector<std::string> Keys(const std::vector<pe::Resource>& resources) {
    std::vector<std::string> keys;
    for (const pe::Resource& r : resources) {
        keys.push_back(pe::DescribeId(r.type) + "/" + pe::DescribeId(r.name) + "/" +
                       pe::DescribeId(r.language));
    }
    return keys;
}

// The launcher as the cross build made it: mingw's layout, with its .rsrc before .reloc.
class LauncherStub : public testing::Test {
  protected:
    void SetUp() override {
        std::ifstream in(PE_STUB_IMAGE, std::ios::binary);
        if (!in) {
            // A skip in SetUp also keeps the test body from running, so no test sees an empty
            // stub.
            GTEST_SKIP() << "no launcher stub at " << PE_STUB_IMAGE << " (cross build off?)";
        }
        stub.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    Bytes stub;
};

TEST_F(LauncherStub, ReadsBackThePayloadSortedBesideTheStubsOwnResources) {
    const std::vector<pe::Resource> own = pe::ReadResources(stub);
    // The later expectations repeat these four entries, so a change to the stub's own resources
    // has to be carried into them.
    ASSERT_EQ(Keys(own), (std::vector<std::string>{"#3/#1/#1033", "#14/#1/#1033", "#16/#1/#1033",
                                                   "#24/#1/#1033"}));

    const std::vector<pe::Resource> read =
        pe::ReadResources(pe::ReplaceResources(stub, FullPayload()));

    // Named types come before numbered ones, and names sort by character, not by number: PACK10
    // falls between PACK1 and PACK2, and PACKA follows PACK2 because 'A' is above the digits.
    const std::vector<std::string> expected{
        "MYRES/INSTALL/#0", "MYRES/LOGO/#0",  "MYRES/PACK1/#0",    "MYRES/PACK10/#0",
        "MYRES/PACK2/#0",   "MYRES/PACKA/#0", "MYRES/SETTINGS/#0", "MYRES/UNINSTALL/#0",
        "#3/#1/#1033",      "#14/#1/#1033",   "#16/#1/#1033",      "#24/#1/#1033"};
    EXPECT_EQ(Keys(read), expected);
    for (const pe::Resource& added : FullPayload()) {
        const auto found = std::find_if(read.begin(), read.end(), [&](const pe::Resource& r) {
            // The added name is still in mixed case, so it has to be folded before it can equal a
            // stored one.
            return r.name == pe::LookupForm(added.name);
        });
        ASSERT_NE(found, read.end());
        EXPECT_EQ(found->data, added.data) << pe::DescribeId(added.name);
    }
    // The stub's own resources must come through as the last four, unchanged and in the same
    // order.
    EXPECT_TRUE(std::equal(own.begin(), own.end(), read.end() - own.size()));
}

TEST_F(LauncherStub, WritesTheSameBytesEachTimeAndRewritesItsOwnOutputInPlace) {
    const Bytes written = pe::ReplaceResources(stub, FullPayload());
    EXPECT_EQ(pe::ReplaceResources(stub, FullPayload()), written);
    // Writing the same payload over itself must replace the entries and add nothing, down to the
    // last byte.
    EXPECT_EQ(pe::ReplaceResources(written, FullPayload()), written);

    // A smaller payload must shrink the file and leave none of the former packs behind.
    const Bytes rewritten = pe::ReplaceResources(written, ShortPayload());
    EXPECT_LT(rewritten.size(), written.size());
    EXPECT_EQ(Keys(pe::ReadResources(rewritten)),
              (std::vector<std::string>{"MYRES/PACK1/#0", "#3/#1/#1033", "#14/#1/#1033",
                                        "#16/#1/#1033", "#24/#1/#1033"}));
}

TEST_F(LauncherStub, KeepsHeadersConsistentAndNothingAfterTheLastSection) {
    const pe::ImageInfo stubInfo = pe::InspectImage(stub);
    // A stored checksum of zero would mean that the linker wrote none, and the comparison below
    // would then prove nothing.
    ASSERT_NE(stubInfo.storedChecksum, 0u);
    EXPECT_EQ(pe::ComputeChecksum(stub), stubInfo.storedChecksum) << "the linker disagrees";

    const Bytes written = pe::ReplaceResources(stub, FullPayload());
    const pe::ImageInfo info = pe::InspectImage(written);
    EXPECT_EQ(info.storedChecksum, pe::ComputeChecksum(written));
    EXPECT_EQ(info.endOfSections, written.size());
    EXPECT_FALSE(info.certificateTable.has_value());
    EXPECT_TRUE(pe::IsPe32GuiExecutable(written));
    constexpr std::size_t kTimeDateStampAt = 8; // after "PE\0\0" and the machine and count
    // Reads just the low byte of the PE header offset, so this holds while that offset is below
    // 0x100. The same position is used in both files because the writer leaves the header where it
    // was.
    const std::size_t stamp = stub[0x3C] + kTimeDateStampAt;
    EXPECT_TRUE(
        std::equal(stub.begin() + stamp, stub.begin() + stamp + 4, written.begin() + stamp));
}

// A signing tool appends a certificate table and points the security directory at it.
TEST_F(LauncherStub, ReadsASignedOutputAndDropsTheSignatureWhenRewriting) {
    const Bytes written = pe::ReplaceResources(stub, FullPayload());
    Bytes signed_ = written;
    // Certificate tables start on an 8-byte boundary; a size of 1001, for example, becomes 1008,
    // padded with zeros.
    signed_.resize((signed_.size() + 7) / 8 * 8);
    const auto tableAt = static_cast<std::uint32_t>(signed_.size());
    // The leading 24 is the length of the whole table: 8 bytes of header, 14 of text and 2 of
    // padding, again a multiple of 8.
    const Bytes certificate{24,  0,   0,   0,   0x00, 0x02, 0x02, 0x00, 'n', 'o', 't', ' ',
                            'a', ' ', 'r', 'e', 'a',  'l',  ' ',  'o',  'n', 'e', 0,   0};
    signed_.insert(signed_.end(), certificate.begin(), certificate.end());
    // Skips the 4-byte signature, the 20-byte file header, the 96 bytes of a PE32 optional header
    // before its data directories, and four directories of 8 bytes: 152 bytes past the PE offset.
    const std::uint32_t securityAt = stub[0x3C] + 4 + 20 + 96 + 4 * 8;
    WriteLe32(signed_, securityAt, tableAt);
    WriteLe32(signed_, securityAt + 4, static_cast<std::uint32_t>(certificate.size()));

    EXPECT_EQ(pe::ReadResources(signed_), pe::ReadResources(written));
    const pe::FileRange table{tableAt, static_cast<std::uint32_t>(certificate.size())};
    EXPECT_EQ(pe::InspectImage(signed_).certificateTable, table);
    // Equality with the unsigned output shows that the padding, the table and its directory entry
    // are all gone.
    EXPECT_EQ(pe::ReplaceResources(signed_, FullPayload()), written);
}

TEST(ResourceWriter, AppendsASectionToAnImageWithoutResources) {
    const Bytes stub = ImageWithoutResources();
    const Bytes written = pe::WriteResources(stub, ShortPayload());
    EXPECT_EQ(Keys(pe::ReadResources(written)), (std::vector<std::string>{"MYRES/PACK1/#0"}));
    // The tree and the nine bytes of data fit in one alignment unit, so the file grows by exactly
    // that much.
    EXPECT_EQ(written.size(), stub.size() + kFileAlignment);
    EXPECT_TRUE(pe::IsPe32GuiExecutable(written));
}

TEST(ResourceWriter, AppendsOnTheLoadersBoundaryWhenTheFileAlignmentIsFiner) {
    constexpr std::uint32_t kFineAlignment = 0x20;
    constexpr std::uint32_t kCodeRawSize = 0x1E0; // ends off the loader's 512-byte boundary
    Bytes stub = ImageWithoutResources();
    WriteLe32(stub, kOptionalOffset + 36, kFineAlignment);
    // 0x1E0 is a multiple of 0x20 but not of 0x200. Rounding up to the file alignment alone would
    // leave the new section at a pointer the loader rounds down, so it would map the wrong bytes.
    WriteLe32(stub, kSectionTableAt + 16, kCodeRawSize);
    const Bytes written = pe::WriteResources(stub, ShortPayload());
    const std::uint32_t appendedAt = kSectionTableAt + kSectionHeaderSize;
    // The raw data pointer is at offset 20 of a section header, here the one added after the
    // stub's single section.
    EXPECT_EQ(bytes::ReadLe32(written, appendedAt + 20) % 0x200, 0u);
    const std::vector<pe::Resource> read = pe::ReadResources(written);
    EXPECT_EQ(Keys(read), (std::vector<std::string>{"MYRES/PACK1/#0"}));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].data, ShortPayload()[0].data);
}

TEST(ResourceWriter, ReplacesALastResourceSectionInPlace) {
    const Bytes stub = ImageWithCraftedResources();
    const Bytes written = pe::ReplaceResources(stub, ShortPayload());
    EXPECT_EQ(Keys(pe::ReadResources(written)),
              (std::vector<std::string>{"MYRES/PACK1/#0", "#10/DATA/#0"}));
    // The crafted resource section is the last one and the new tree still fits its raw size, so
    // the file keeps its length. The entry it already had is kept beside the payload.
    EXPECT_EQ(written.size(), stub.size());
}

TEST(ResourceWriter, RefusesNamesThatDifferOnlyInCaseAndOverlongNames) {
    // Both names fold to PACK1, and a directory cannot hold two entries that a search could not
    // tell apart.
    const std::vector<pe::Resource> twice{Payload("Pack1", "a"), Payload("PACK1", "b")};
    EXPECT_THROW(pe::WriteResources(ImageWithoutResources(), twice), std::invalid_argument);
    pe::Resource overlong = Payload("Pack1", "a");
    overlong.name = std::u16string(pe::kMaxNameLength + 1, u'P');
    EXPECT_THROW(pe::WriteResources(ImageWithoutResources(), {&overlong, 1}),
                 std::invalid_argument);
}

TEST(ResourceWriter, NeedsFreeHeaderSpaceForAnotherSection) {
    Bytes stub = ImageWithoutResources();
    // Marks the slot after the only section header as occupied. The writer must refuse with a
    // FormatError, since the image is at fault and not the payload, instead of overwriting those
    // bytes.
    std::fill_n(stub.begin() + kSectionTableAt + kSectionHeaderSize, 4, 0xFF);
    EXPECT_THROW(pe::WriteResources(stub, ShortPayload()), pe::FormatError);
}

} // namespace
} // namespace pe_test
