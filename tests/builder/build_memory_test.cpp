// setup-pack build under an address-space limit (prlimit --as) of three times its installer and
// a GiB, at the default level and at the highest lazy one, which keeps two chains. Each level is a
// test of its own, so that the two can run side by side.
#include "tests/builder/limited_run.h"
#include "tests/builder/payload_files.h"

#include <gtest/gtest.h>

namespace {

// Blocks of 1 MiB: noise, then three copies of it, in turn. Three quarters compress to nothing, and
// the encoder gets through it fast.
Bytes NoiseAndRepeats(std::uint64_t size) {
    Bytes bytes;
    bytes.reserve(size);
    for (unsigned block = 0; bytes.size() < size; ++block) {
        if (block % 4 == 0) {
            Bytes noise = Noise(kMiB, block);
            bytes.insert(bytes.end(), noise.begin(), noise.end());
        } else {
            bytes.insert(bytes.end(), bytes.end() - kMiB, bytes.end());
        }
    }
    return bytes;
}

class BuildMemory : public ::testing::TestWithParam<int> {};

TEST_P(BuildMemory, ALargeInstallerBuildsWithinThreeTimesItsSizeAndAGibibyte) {
    const int level = GetParam();
    fs::path dir = FreshTestDirectory();
    constexpr std::uint64_t kInstaller = 256 * kMiB;
    constexpr std::uint64_t kLimit = 3 * kInstaller + kGiB;
    fs::path install = dir / "install.exe";
    WriteBytes(install, NoiseAndRepeats(kInstaller));
    fs::path setup = dir / "setup.exe";
    CommandResult build =
        RunLimited(kLimit, {"build", "--stub", LAUNCHER_STUB, "--install", install.string(),
                            "--level", std::to_string(level), "-o", setup.string()});
    ASSERT_EQ(build.exitCode, 0) << build.err;
    EXPECT_LT(fs::file_size(setup), kInstaller * 5 / 16);
    CommandResult verify = RunLimited(kLimit, {"verify", setup.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
}

INSTANTIATE_TEST_SUITE_P(Levels, BuildMemory, ::testing::Values(6, 9),
                         [](const ::testing::TestParamInfo<int>& level) {
                             return "Level" + std::to_string(level.param);
                         });

} // namespace
