// setup-pack under an address-space limit (prlimit --as), on crafted setups whose declared sizes
// and directories would make a careless reader take gigabytes, and on a build with a large pack.
// The tool is a build without sanitizers, whose shadow memory no such limit allows.
#include "tests/builder/limited_run.h"
#include "tests/builder/payload_files.h"
#include "tests/builder/setup_crafting.h"
#include "tests/builder/tool_run.h"

#include <gtest/gtest.h>

namespace {

TEST(BoundedMemory, VerifyAndExtractDoNotAllocateTheUnpackedSizesABlockClaims) {
    fs::path dir = FreshTestDirectory();
    fs::path setup = BuildTestSetup(dir, 1, false);
    fs::path claims = dir / "claims.exe";
    // Just under what the launcher can allocate (1792 MiB), so that only the stream tells.
    WriteBytes(claims, WithUnpackedSizes(ReadBytes(setup), 0x6FFFFFF0));

    CommandResult verify = RunLimited(kToolBaseline + 64 * kMiB, {"verify", claims.string()});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.err.find("INSTALL: the stream decodes to"), std::string::npos) << verify.err;
    CommandResult extract =
        RunLimited(kToolBaseline + 64 * kMiB, {"extract", claims.string(), (dir / "out").string()});
    EXPECT_EQ(extract.exitCode, 1) << extract.err;
    EXPECT_NE(extract.err.find("Install.exe: not written"), std::string::npos) << extract.err;
}

TEST(BoundedMemory, ADirectoryOfManySharedStringsStaysWithinAFewTimesTheFile) {
    fs::path dir = FreshTestDirectory();
    fs::path wide = dir / "wide.exe";
    const Bytes image = WideDirectoryImage(16);
    WriteBytes(wide, image);
    ASSERT_GT(image.size(), 8 * kMiB);

    // A copy of both strings in each of the million resources would be over 1 GB.
    CommandResult verify = RunLimited(kToolBaseline + 12 * image.size(), {"verify", wide.string()});
    EXPECT_EQ(verify.exitCode, 1) << verify.err;
    EXPECT_NE(verify.err.find("INSTALL: missing"), std::string::npos) << verify.err;
    CommandResult list = RunLimited(kToolBaseline + 12 * image.size(), {"list", wide.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
}

TEST(BoundedMemory, BuildHoldsAboutOneCopyOfALargePack) {
    fs::path dir = FreshTestDirectory();
    constexpr std::uint64_t kPack = 160 * kMiB;
    fs::path pack = dir / "pack.bin";
    WriteBytes(dir / "install", Bytes(1000, 'i'));
    SparseFile(pack, kPack);
    fs::path setup = dir / "setup.exe";

    CommandResult build = RunLimited(kToolBaseline + kPack + kPack / 4,
                                     StoredSinglePackBuild(dir / "install", pack, setup));
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_GT(fs::file_size(setup), kPack);
    CommandResult verify =
        RunLimited(kToolBaseline + kPack + kPack / 4, {"verify", setup.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

} // namespace
