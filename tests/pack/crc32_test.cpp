/*
 * Compares Crc32 with the well-known CRC-32 values of four texts, the empty one included, and
 * repeats each call to show that no state carries over.
 */
#include "pack/crc32.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct KnownCrc {
    std::string text;
    std::uint32_t crc;
};

class Crc32Test : public testing::TestWithParam<KnownCrc> {
  protected:
    // Runs before each case, so a case also works when it is run alone.
    void SetUp() override { InitCrc32Table(); }
};

TEST_P(Crc32Test, MatchesTheStandardValue) {
    const KnownCrc& c = GetParam();
    auto length = static_cast<std::uint32_t>(c.text.size());
    EXPECT_EQ(Crc32(c.text.data(), length), c.crc);
    EXPECT_EQ(Crc32(c.text.data(), length), c.crc) << "a second call must start afresh";
}

INSTANTIATE_TEST_SUITE_P(
    Known, Crc32Test,
    testing::Values(KnownCrc{"", 0}, KnownCrc{"a", 0xE8B7BE43}, KnownCrc{"123456789", 0xCBF43926},
                    KnownCrc{"The quick brown fox jumps over the lazy dog", 0x414FA339}));

} // namespace
