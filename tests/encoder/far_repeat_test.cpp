// Repeats beyond the history the chains hold: the index of far blocks finds them, whether the lazy
// parse asks it directly or the far chain of the optimal parse links positions to it.
#include "builder/encoder/block_index.h"
#include "builder/encoder/packed_block.h"
#include "builder/encoder/prefix_chain.h"
#include "tests/encoder/sample_inputs.h"
#include "tests/support/noise.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace encoder_test {
namespace {

constexpr std::uint32_t kMiB = 1u << 20;

// A 2 MiB block of noise, as many zeros as the lazy parse's chains hold positions, and the block
// again: the chains no longer reach the first block, so only the index of far blocks finds the
// second, which otherwise costs as much as the first. The tool's tests build a repeat 264 MiB back
// without the sanitizers.
TEST(FarRepeatTest, ABlockRepeatedJustBeyondTheChainsCostsAlmostNothing) {
    constexpr std::uint32_t kBlock = 2 * kMiB;
    constexpr std::uint32_t kGap = encoder::kLazyChainRing;
    Bytes input = Noise(kBlock, 5);
    input.resize(std::size_t{kBlock} + kGap + kBlock);
    std::copy_n(input.begin(), kBlock, input.begin() + kBlock + kGap);
    encoder::BlockOptions options;
    options.encoder.level = encoder::kMinLevel;
    // The block's own check decodes it and compares it with the input.
    std::vector<std::uint8_t> block = encoder::MakePackedBlock(input, options);
    EXPECT_LT(block.size(), kBlock + kBlock / 64);
}

// A ring of 1 MiB: the block at its start has left it by the time the block comes again.
TEST(FarRepeatTest, TheFarChainLinksAPositionToItsFarBlock) {
    constexpr std::uint32_t kRing = kMiB;
    constexpr std::uint32_t kBlock = 4096;
    Bytes input = Noise(3 * kRing, 9);
    std::copy_n(input.begin(), kBlock, input.begin() + 2 * kRing);
    encoder::BlockIndex blocks(input);
    blocks.AddUpTo(2 * kRing);
    encoder::PrefixChain chain(input, encoder::kPrefix8Bytes, kRing, 0, &blocks);
    chain.AddUpTo(static_cast<std::uint32_t>(input.size()));
    encoder::PrefixChain alone(input, encoder::kPrefix8Bytes, kRing, 0);
    alone.AddUpTo(static_cast<std::uint32_t>(input.size()));
    std::size_t found = 0;
    for (std::uint32_t at = 0; at + encoder::kBlockBytes <= kBlock; ++at) {
        // A previous position within the ring is one whose prefix merely hashes alike.
        std::uint32_t previous = chain.Previous(2 * kRing + at);
        found += previous == at ? 1 : 0;
        EXPECT_TRUE(previous == at || previous >= 2 * kRing) << at;
        std::uint32_t ringOnly = alone.Previous(2 * kRing + at);
        EXPECT_TRUE(ringOnly == encoder::kNoPosition || ringOnly >= 2 * kRing) << at;
    }
    // About one position in 16 begins a sampled block.
    EXPECT_GT(found, kBlock / 64);
}

} // namespace
} // namespace encoder_test
