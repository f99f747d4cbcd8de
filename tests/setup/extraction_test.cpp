// Extraction against the resources of this very test program (see extraction_test.rc).
#include "pack/crc32.h"
#include "pack/packed_block.h"
#include "setup/extraction.h"
#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Extracts resources from the running test executable into a directory made anew for each test,
// then compares the files with the payloads by size and CRC-32. The checksum table is set up once,
// before the first test. Verbatim extraction is judged by its return value and its file, packed
// extraction by its file and by UnpackedSize().
class Extraction : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitCrc32Table(); }
    void SetUp() override { dir = FreshDirectory(Scratch(), "extract"); }
    void TearDown() override { RemoveTree(dir); }
    std::string dir;
};

// A failed ASSERT leaves only this helper, so the calling test carries on, for instance with its
// next loop pass.
void ExpectSameContent(const std::string& written, const std::string& source) {
    FileChecksum got = ChecksumFile(written);
    FileChecksum want = ChecksumFile(source);
    ASSERT_TRUE(got.found) << written;
    ASSERT_TRUE(want.found) << source;
    EXPECT_EQ(got.size, want.size) << written;
    EXPECT_EQ(got.crc32, want.crc32) << written;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(Extraction, VerbatimResourceIsWrittenByteForByteWhateverTheCaseOfItsName) {
    for (const char* name : {"Pack1", "PACK1", "pack1"}) {
        // Where file names ignore case, the three targets are one file and later passes overwrite
        // it.
        std::string target = dir + name;
        EXPECT_EQ(ExtractVerbatimResource(Wide(target).c_str(), name), 1) << name;
        ExpectSameContent(target, Payload("binary.bin"));
    }
}

TEST_F(Extraction, MissingResourceCreatesNoFile) {
    std::string target = dir + "7";
    EXPECT_EQ(ExtractVerbatimResource(Wide(target).c_str(), "Pack7"), 0);
    ExtractPackedResource(Wide(target).c_str(), "NoSuchBlock");
    // Both calls share the target, so one check covers them.
    EXPECT_FALSE(Exists(target));
}

TEST_F(Extraction, ExistingResourceCountsEvenWhenItsFileCannotBeCreated) {
    std::string target = dir + "missing-dir\\1";
    // The parent directory is never made, so 1 means the resource was found, not that it was
    // written.
    EXPECT_EQ(ExtractVerbatimResource(Wide(target).c_str(), "Pack1"), 1);
    EXPECT_FALSE(Exists(target));
}

TEST_F(Extraction, ExistingFileIsReplacedAndTruncated) {
    std::string target = dir + "2";
    // If the old content were longer and not truncated, its tail would show in the size
    // comparison.
    WriteWholeFile(target, std::string(200000, 'x'));
    EXPECT_EQ(ExtractVerbatimResource(Wide(target).c_str(), "Pack2"), 1);
    ExpectSameContent(target, Payload("small.txt"));
}

TEST_F(Extraction, PackedBlocksAreUnpackedStoredOrCompressed) {
    for (const char* name : {"StoredText", "CompressedBinary"}) {
        std::string target = dir + name;
        ExtractPackedResource(Wide(target).c_str(), name);
        // The std::string makes this compare text; two char pointers would compare addresses.
        ExpectSameContent(target,
                          Payload(name == std::string("StoredText") ? "small.txt" : "binary.bin"));
    }
}

TEST_F(Extraction, DamagedBlockLeavesAnEmptyFile) {
    std::string target = dir + "damaged";
    ExtractPackedResource(Wide(target).c_str(), "DamagedCrc");
    FileChecksum written = ChecksumFile(target);
    // The file exists even though unpacking failed, so its presence alone doesn't prove success.
    EXPECT_TRUE(written.found);
    EXPECT_EQ(written.size, 0u);
}

TEST_F(Extraction, BlockIsNotUnpackedWhenItsFileCannotBeCreated) {
    std::string good = dir + "stored";
    ExtractPackedResource(Wide(good).c_str(), "StoredText");
    // UnpackedSize() keeps its value between calls. Pinning it to the size of small.txt first lets
    // an unchanged value show that the second block was not unpacked, provided binary.bin has
    // another size.
    u32 before = UnpackedSize();
    ASSERT_EQ(before, ChecksumFile(Payload("small.txt")).size);
    std::string unreachable = dir + "missing-dir\\binary";
    ExtractPackedResource(Wide(unreachable).c_str(), "CompressedBinary");
    EXPECT_EQ(UnpackedSize(), before);
    EXPECT_FALSE(Exists(unreachable));
}

} // namespace
