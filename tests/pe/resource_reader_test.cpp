/*
 * Checks the resource reader on a small hand-made image and on copies of it that are cut short or
 * changed in a few bytes. Each row of the damage table pairs an edit with a piece of the error
 * text it must cause, and one parameterised test runs them all, building its image anew so that no
 * damage carries over. The offsets are built from the constants of the crafted image, so a change
 * of its layout moves the edits too. Two last tests cover the inspection functions, which look at
 * other parts of the headers.
 */
#include "builder/pe/format_error.h"
#include "builder/pe/image.h"
#include "builder/pe/resource_reader.h"
#include "crafted_image.h"

#include <functional>
#include <gtest/gtest.h>

namespace pe_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ResourceReader, ReadsAHandMadeDirectory) {
    const std::vector<pe::Resource> expected{
        {kCraftedType, u"DATA", pe::kLanguageNeutral, kCraftedCodePage, Bytes{'a', 'b', 'c', 'd'}}};
    EXPECT_EQ(pe::ReadResources(ImageWithCraftedResources()), expected);
}

TEST(ResourceReader, AnImageWithoutResourceDirectoryHasNoResources) {
    EXPECT_TRUE(pe::ReadResources(ImageWithoutResources()).empty());
}

// One way to spoil the crafted image. The name also becomes the end of the test's name, so it must
// be unique and hold nothing but letters and digits.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    const char* message; // a part of the FormatError's text
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

// Offsets inside the crafted resource section, as its entries store them.
constexpr std::uint32_t kDirectoryFlag = 0x80000000;
// A directory table is a 16-byte header followed by 8-byte entries: the first entry's name or id
// is at 16 and its target at 20.
constexpr std::uint32_t kRootEntryTarget = kRootAt + 20;
constexpr std::uint32_t kTypeEntryName = kTypeTableAt + 16;
constexpr std::uint32_t kNameEntryTarget = kNameTableAt + 20;
constexpr std::uint32_t kResourceSectionHeader = kSectionTableAt + kSectionHeaderSize;

// Every message is specific enough to show which check refused the image, so rewording an error in
// the reader means changing it here. NameLengthPastSection also pins the numbers: a length of 0x30
// UTF-16 units is 96 bytes, and they begin at RVA 0x205A, two bytes after the length field at
// offset 0x58.
const Damage kDamages[] = {
    {"CutInDosHeader", [](Bytes& b) { b.resize(0x20); }, "DOS header"},
    {"NoMzSignature", [](Bytes& b) { b[0] = 'X'; }, "MZ"},
    {"PeOffsetPastEnd", [](Bytes& b) { WriteLe32(b, 0x3C, 0x10000); }, "PE signature"},
    {"PeHeaderInsideDosHeader", [](Bytes& b) { WriteLe32(b, 0x3C, 0x2E); },
     "overlaps the DOS header"},
    {"NoPeSignature", [](Bytes& b) { b[kPeOffset] = 'X'; }, "no PE signature"},
    {"CutInCoffHeader", [](Bytes& b) { b.resize(kCoffOffset + 10); }, "COFF file header"},
    {"CutInSectionTable", [](Bytes& b) { b.resize(kSectionTableAt + 50); }, "section table"},
    {"Pe32PlusMagic", [](Bytes& b) { WriteLe16(b, kOptionalOffset, 0x20B); }, "not PE32"},
    {"OptionalHeaderTooShort", [](Bytes& b) { WriteLe16(b, kOptionalSizeAt, 64); }, "too short"},
    {"DataDirectoriesPastOptionalHeader", [](Bytes& b) { WriteLe16(b, kOptionalSizeAt, 100); },
     "data directories"},
    {"SectionCountPastEnd", [](Bytes& b) { WriteLe16(b, kNumberOfSectionsAt, 0xFFFF); },
     "section table"},
    {"SectionRawDataPastEnd", [](Bytes& b) { WriteLe32(b, kResourceSectionHeader + 16, 0x10000); },
     "raw data of section 1"},
    {"ResourceDirectoryOutsideSections",
     [](Bytes& b) { WriteLe32(b, kResourceDirectoryAt, 0x9000); }, "not within the file data"},
    {"RootPointsToItself", [](Bytes& b) { WriteLe32(b, kRootEntryTarget, kDirectoryFlag); },
     "loop"},
    {"TypePointsBackToRoot",
     [](Bytes& b) { WriteLe32(b, kTypeTableAt + 20, kDirectoryFlag | (kTypeTableAt - kRootAt)); },
     "loop"},
    {"NestsBelowLanguage",
     [](Bytes& b) { WriteLe32(b, kNameEntryTarget, kDirectoryFlag | (kRootAt - kRootAt)); },
     "deeper"},
    {"DataAtTypeLevel", [](Bytes& b) { WriteLe32(b, kRootEntryTarget, kDataEntryAt - kRootAt); },
     "subdirectory belongs"},
    {"EntryCountPastEnd", [](Bytes& b) { WriteLe16(b, kRootAt + 14, 0xFFFF); }, "entries"},
    {"NamedCountWithIdEntry", [](Bytes& b) { WriteLe16(b, kRootAt + 12, 1); }, "without a name"},
    {"IdEntryWithNameFlag",
     [](Bytes& b) {
         // Moves the entry from the count of named entries to the count of id entries. Its first
         // field still has the high bit set, so the reader meets a name where an id is due.
         WriteLe16(b, kTypeTableAt + 12, 0);
         WriteLe16(b, kTypeTableAt + 14, 1);
     },
     "id entry with a name"},
    {"IdAbove16Bits", [](Bytes& b) { WriteLe32(b, kRootAt + 16, 0x10000); }, "above 0xFFFF"},
    {"NameStringPastSection",
     [](Bytes& b) { WriteLe32(b, kTypeEntryName, kDirectoryFlag | 0x1FF); }, "name string"},
    {"NameLengthPastSection", [](Bytes& b) { WriteLe16(b, kNameStringAt, 0x30); },
     "name string at offset 0x58 (96 bytes at RVA 0x205A) is not within"},
    {"NameLongerThanTheLimit", [](Bytes& b) { WriteLe16(b, kNameStringAt, 0x4000); },
     "more than 256"},
    {"DataEntryPastSection", [](Bytes& b) { WriteLe32(b, kNameEntryTarget, 0x1F8); }, "data entry"},
    {"DataOutsideImage", [](Bytes& b) { WriteLe32(b, kDataEntryAt, 0x9000); },
     "data of resource #10/DATA"},
    {"DataRunsPastSection", [](Bytes& b) { WriteLe32(b, kDataEntryAt + 4, 0x200); },
     "not within the file data"},
    {"DataLargerThanFile", [](Bytes& b) { WriteLe32(b, kDataEntryAt + 4, 0x7FFFFFFF); },
     "data of resource #10/DATA (2147483647 bytes"},
    {"ResourceSectionCutOff", [](Bytes& b) { b.resize(kResourceSectionFile + 0x20); },
     "raw data of section 1"},
};

class DamagedImage : public testing::TestWithParam<Damage> {};

// An exception of another type is not caught here and fails the test as well, so the reader must
// turn each of these faults into a FormatError.
TEST_P(DamagedImage, IsRejectedWithItsProblemNamed) {
    Bytes image = ImageWithCraftedResources();
    GetParam().apply(image);
    try {
        pe::ReadResources(image);
        FAIL() << "accepted";
    } catch (const pe::FormatError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(ResourceReader, DamagedImage, testing::ValuesIn(kDamages),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ImageInspection, TellsAGuiExecutableFromOtherFiles) {
    Bytes console = ImageWithCraftedResources();
    WriteLe16(console, kSubsystemAt, 3);
    EXPECT_TRUE(pe::IsPe32GuiExecutable(ImageWithCraftedResources()));
    EXPECT_FALSE(pe::IsPe32GuiExecutable(console));
    // A file with no MZ signature must give a plain false, not an exception.
    EXPECT_FALSE(pe::IsPe32GuiExecutable(Bytes(0x400, 0xCC)));
}

TEST(ImageInspection, RejectsACertificateTablePastTheEnd) {
    Bytes image = ImageWithCraftedResources();
    // The security directory holds a file offset, not an RVA. The table starts 8 bytes before the
    // end and claims 16, so it runs 8 bytes over.
    WriteLe32(image, kSecurityDirectoryAt, static_cast<std::uint32_t>(image.size()) - 8);
    WriteLe32(image, kSecurityDirectoryAt + 4, 16);
    EXPECT_THROW(pe::InspectImage(image), pe::FormatError);
    // Reading resources does not depend on the certificate table, so the same image still yields
    // them.
    EXPECT_EQ(pe::ReadResources(image), pe::ReadResources(ImageWithCraftedResources()));
}

} // namespace
} // namespace pe_test
