// What the match finder reports: matches nearest first, each longer than the one before and as
// long as the bytes agree, including those only the 8-byte chain reaches.
#include "builder/encoder/match_finder.h"
#include "builder/encoder/prefix_chain.h"
#include "tests/encoder/sample_inputs.h"
#include "tests/support/noise.h"

#include <gtest/gtest.h>
#include <random>

namespace encoder_test {
namespace {

constexpr std::uint32_t kChunkSize = 32;
constexpr std::uint32_t kDecoySize = 16;
constexpr std::uint32_t kNiceLength = 1024;

// A random chunk, decoys that share only its first four bytes, and the chunk again at the end.
Bytes ChunkBehindDecoys(std::uint32_t decoys) {
    std::mt19937 random(11);
    Bytes chunk = Noise(kChunkSize, random);
    Bytes out = chunk;
    for (std::uint32_t decoy = 0; decoy < decoys; ++decoy) {
        out.insert(out.end(), chunk.begin(), chunk.begin() + 4);
        Bytes rest = Noise(kDecoySize - 4, random);
        rest[0] = static_cast<std::uint8_t>(chunk[4] ^ 1); // not even five bytes in common
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// Bytes at pos equal to those distance bytes before it, up to the input's end, counted one by one.
std::uint32_t AgreeingBytes(const Bytes& input, std::uint32_t pos, std::uint32_t distance) {
    std::uint32_t length = 0;
    while (pos + length < input.size() && input[pos + length] == input[pos + length - distance]) {
        ++length;
    }
    return length;
}

std::uint32_t LongestAtEnd(const Bytes& input, encoder::ChainDepths depths) {
    auto last = static_cast<std::uint32_t>(input.size() - kChunkSize);
    encoder::LazyChains chains(input, depths);
    encoder::MatchFinder finder(input, depths, chains);
    finder.AddUpTo(last);
    std::span<const encoder::Match> matches = finder.FindMatches(last, kNiceLength);
    return matches.empty() ? 0 : matches.back().length;
}

TEST(MatchFinderTest, EightByteChainReachesPastTheFourByteDepth) {
    Bytes input = ChunkBehindDecoys(64);
    EXPECT_EQ(LongestAtEnd(input, {16, 0}), 4u);
    EXPECT_EQ(LongestAtEnd(input, {16, 4}), kChunkSize);
    EXPECT_EQ(LongestAtEnd(input, {64, 0}), 4u);
    EXPECT_EQ(LongestAtEnd(input, {1024, 0}), kChunkSize);
}

TEST(MatchFinderTest, MatchesComeNearestFirstEachLongerAndExact) {
    for (Shape shape : {Shape::Text, Shape::Table, Shape::FewLetters}) {
        SCOPED_TRACE(ShapeName(shape));
        Bytes input = MakeInput(shape, 100000);
        encoder::LazyChains chains(input, {8, 32});
        encoder::MatchFinder finder(input, {8, 32}, chains);
        std::size_t found = 0;
        for (std::uint32_t pos = 0; pos < input.size(); pos += 97) {
            finder.AddUpTo(pos);
            std::vector<encoder::Match> matches;
            for (const encoder::Match& match : finder.FindMatches(pos, kNiceLength)) {
                matches.push_back(match);
            }
            for (std::size_t i = 0; i < matches.size(); ++i) {
                ASSERT_GE(matches[i].distance, 1u);
                ASSERT_LE(matches[i].distance, pos);
                EXPECT_EQ(AgreeingBytes(input, pos, matches[i].distance), matches[i].length);
                if (i > 0) {
                    EXPECT_GT(matches[i].distance, matches[i - 1].distance);
                    EXPECT_GT(matches[i].length, matches[i - 1].length);
                }
            }
            found += matches.size();
        }
        EXPECT_GT(found, 0u);
    }
}

} // namespace
} // namespace encoder_test
