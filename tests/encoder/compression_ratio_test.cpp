// Compressed blocks of ordinary payloads, generated and real, come out well below their stored
// size. The ratios are printed and recorded as test properties.
#include "builder/encoder/packed_block.h"
#include "pack/format.h"
#include "tests/encoder/round_trip.h"
#include "tests/encoder/sample_inputs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace encoder_test {
namespace {

struct RatioCase {
    std::string name;
    std::optional<Bytes> content;
    double bound; // largest acceptable block size as a share of the stored block
};

void ExpectRatioBelow(const RatioCase& c) {
    if (!c.content) {
        GTEST_SKIP() << c.name << " is not on this machine";
    }
    Bytes block = encoder::MakePackedBlock(*c.content, {});
    double stored = static_cast<double>(BLOCK_HEADER_SIZE + c.content->size());
    double ratio = static_cast<double>(block.size()) / stored;
    std::printf("%s: %zu bytes -> %zu (%.3f of stored)\n", c.name.c_str(), c.content->size(),
                block.size(), ratio);
    testing::Test::RecordProperty(c.name, std::to_string(ratio));
    EXPECT_LT(ratio, c.bound);
}

TEST(CompressionRatioTest, GeneratedTextAndTables) {
    ExpectRatioBelow({"text", MakeInput(Shape::Text, 1 << 20), 0.4});
    ExpectRatioBelow({"tables", MakeInput(Shape::Table, 1 << 20), 0.5});
}

TEST(CompressionRatioTest, RealText) {
    ExpectRatioBelow({"GPL-3", ReadFile("/usr/share/common-licenses/GPL-3"), 0.5});
}

TEST(CompressionRatioTest, RealWindowsExecutable) {
    ExpectRatioBelow(
        {"kernel32.dll", ReadFile("/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll"), 0.5});
}

// The cheapest path is never dearer than the lazy parse of the level below it.
TEST(CompressionRatioTest, TopLevelIsSmallerThanTheLevelBelow) {
    const std::pair<std::string, std::optional<Bytes>> inputs[] = {
        {"text", MakeInput(Shape::Text, 1 << 20)},
        {"mixed", MakeInput(Shape::Mixed, 1 << 20)},
        {"kernel32.dll", ReadFile("/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll")},
    };
    for (const auto& [name, content] : inputs) {
        if (!content) {
            continue;
        }
        std::size_t top = encoder::EncodeStream(*content, OptionsFor(encoder::kMaxLevel)).size();
        std::size_t below =
            encoder::EncodeStream(*content, OptionsFor(encoder::kMaxLevel - 1)).size();
        std::printf("%s: level %d %zu, level %d %zu bytes\n", name.c_str(), encoder::kMaxLevel, top,
                    encoder::kMaxLevel - 1, below);
        EXPECT_LT(top, below) << name;
    }
}

} // namespace
} // namespace encoder_test
