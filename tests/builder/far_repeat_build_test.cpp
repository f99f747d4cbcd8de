// A repeat far beyond the chains of the lazy parse, built by the tool as a user builds it: the
// index of far blocks finds it. The encoder's own tests, under the sanitizers, take the same path
// over an input just beyond the chains' reach.
#include "tests/builder/limited_run.h"
#include "tests/builder/payload_files.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A 64 MiB block of noise, 200 MiB of zeros and the block again: only a search that reaches
// 264 MiB back finds the second block, which otherwise costs as much as the first. The tool's
// check decodes the block and compares it with the input before the setup is written.
TEST(FarRepeat, ABlockRepeatedFarBeyondTheChainsCostsAlmostNothing) {
    constexpr std::uint64_t kBlock = 64 * kMiB;
    constexpr std::uint64_t kGap = 200 * kMiB;
    Bytes input = Noise(kBlock, 5);
    input.resize(kBlock + kGap + kBlock);
    std::copy_n(input.begin(), kBlock, input.begin() + kBlock + kGap);
    fs::path dir = FreshTestDirectory();
    fs::path install = dir / "install.exe";
    WriteBytes(install, input);
    fs::path setup = dir / "setup.exe";
    CommandResult build = RunUnsanitized({"build", "--stub", LAUNCHER_STUB, "--install",
                                          install.string(), "--level", "1", "-o", setup.string()});
    ASSERT_EQ(build.exitCode, 0) << build.err;

    CommandResult list = RunUnsanitized({"list", "--json", setup.string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    nlohmann::json block = nlohmann::json::parse(list.out).at("resources").at(0);
    EXPECT_EQ(block.at("name"), "INSTALL");
    EXPECT_EQ(block.at("kind"), "compressed");
    EXPECT_LT(block.at("resource_size").get<std::uint64_t>(), kBlock + kBlock / 64);
}

} // namespace
