// Repeats beyond the history the chains hold: the index of far blocks finds them, whether the lazy
// parse asks it directly or the far chain of the optimal parse links positions to it.
#include "builder/encoder/block_index.h"
#include "builder/encoder/packed_block.h"
#include "builder/encoder/prefix_chain.h"
#include "tests/encoder/sample_inputs.h"
#include "tests/support/noise.h"

#include <gtest/gtest.h>

namespace encoder_test {
namespace {

constexpr std::uint32_t kMiB = 1u << 20;

// A 64 MiB block of noise, 200 MiB of zeros and the block again: only a search that reaches
// 264 MiB back finds the second block, which otherwise costs as much as the first.
TEST(FarRepeatTest, ABlockRepeatedFarBeyondTheChainsCostsAlmostNothing) {
    constexpr std::uint32_t kBlock = 64 * kMiB;
    Bytes input = Noise(kBlock, 5);
    input.resize(std::size_t{kBlock} + 200 * kMiB);
    input.insert(input.end(), input.begin(), input.begin() + kBlock);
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
