// What the match finder reports: matches nearest first, each longer than the one before and as
// long as the bytes agree, including those only the 8-byte chain reaches and far repeats the
// chains do not hold, found from their start.
#include "builder/encoder/block_index.h"
#include "builder/encoder/levels.h"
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

// The first sampled block in pos..pos + reach - 1 that fits in the input, tried one by one.
std::uint32_t FirstSample(const Bytes& input, std::uint32_t pos, std::uint32_t reach) {
    for (std::uint32_t at = pos; at - pos < reach && at + encoder::kBlockBytes <= input.size();
         ++at) {
        if (encoder::IsSampled(encoder::BlockHash(&input[at]))) {
            return at;
        }
    }
    return encoder::kNoPosition;
}

TEST(MatchFinderTest, SampleScannerFindsTheFirstSampleAheadAsPositionsMoveOn) {
    Bytes input = Noise(20000, 3);
    std::mt19937 random(4);
    encoder::SampleScanner scanner(input);
    // Small steps stay within the scan; long ones jump over positions never scanned.
    for (std::uint32_t pos = 0; pos < input.size(); pos += random() % 2 == 0 ? 1 : random() % 200) {
        std::uint32_t reach = 1 + random() % 100;
        encoder::SampleScanner::Sample sample = scanner.Next(pos, reach);
        ASSERT_EQ(sample.pos, FirstSample(input, pos, reach)) << pos << " " << reach;
        if (sample.pos != encoder::kNoPosition) {
            EXPECT_EQ(sample.hash, encoder::BlockHash(&input[sample.pos]));
        }
    }
}

// Noise whose first 4 KiB come again 2 MiB on, one byte changed; the chains begin at the copy, so
// only the far blocks lead back. Every position of the copy whose bytes agree up to and through a
// sample found in the index within a block ahead gets the whole far match, not only the samples.
TEST(MatchFinderTest, AFarRepeatIsFoundFromAsFarAsABlockBeforeItsSample) {
    constexpr std::uint32_t kCopy = 2u << 20;
    constexpr std::uint32_t kChunk = 4096;
    constexpr std::uint32_t kChanged = 1000;
    constexpr std::uint32_t kLong = 1u << 16;
    Bytes input = Noise(kCopy + 2 * kChunk, 8);
    std::copy_n(input.begin(), kChunk, input.begin() + kCopy);
    input[kCopy + kChanged] ^= 1;
    encoder::BlockIndex blocks(input);
    blocks.AddUpTo(kCopy);
    encoder::ChainDepths depths{8, 32};
    encoder::LazyChains chains(input, depths, kCopy, &blocks);
    chains.AddUpTo(static_cast<std::uint32_t>(input.size()));
    encoder::MatchFinder finder(input, depths, chains, kCopy);
    std::uint32_t found = 0;
    for (std::uint32_t pos = kCopy; pos < kCopy + kChunk; ++pos) {
        finder.AddUpTo(pos);
        std::span<const encoder::Match> matches = finder.FindMatches(pos, kLong);
        bool far = !matches.empty() && matches.back().distance == kCopy;
        if (far) {
            EXPECT_EQ(matches.back().length, AgreeingBytes(input, pos, kCopy)) << pos;
            ++found;
        }
        std::uint32_t sample = FirstSample(input, pos, encoder::kBlockBytes);
        bool expected = sample != encoder::kNoPosition &&
                        blocks.Find(sample, encoder::BlockHash(&input[sample])) == sample - kCopy &&
                        AgreeingBytes(input, pos, kCopy) >= sample - pos + encoder::kBlockBytes;
        EXPECT_EQ(far, expected) << pos;
    }
    // Samples alone would give about one position in 16.
    EXPECT_GT(found, kChunk / 2);
}

// A chunk of noise, zeros, decoys that share only the chunk's first four bytes and the chunk again
// 40 MiB after it: beyond the usual ring of 32 Mi positions, within the longer one of the 8-byte
// chain of levels 7 to 9, which is walked once the 4-byte walk has spent its depth on the decoys.
Bytes ChunkFarBehindDecoys(std::uint32_t distance, std::uint32_t decoys) {
    Bytes chunk = Noise(kChunkSize, 12);
    Bytes input = chunk;
    input.resize(distance - decoys * kDecoySize);
    for (std::uint32_t decoy = 0; decoy < decoys; ++decoy) {
        input.insert(input.end(), chunk.begin(), chunk.begin() + 4);
        Bytes rest = Noise(kDecoySize - 4, 100 + decoy);
        rest[0] = static_cast<std::uint8_t>(chunk[4] ^ 1);
        input.insert(input.end(), rest.begin(), rest.end());
    }
    input.insert(input.end(), chunk.begin(), chunk.end());
    Bytes tail = Noise(kChunkSize, 13);
    input.insert(input.end(), tail.begin(), tail.end());
    return input;
}

TEST(MatchFinderTest, FromLevelSevenTheEightByteChainReachesBeyondTheUsualRing) {
    constexpr std::uint32_t kDistance = 40u << 20;
    struct Case {
        int level;
        std::uint32_t decoys;
        bool reaches;
    };
    for (Case c : {Case{6, 0, false}, Case{7, 40, true}, Case{9, 40, true}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.decoys) +
                     " decoys");
        Bytes input = ChunkFarBehindDecoys(kDistance, c.decoys);
        encoder::LevelSettings settings = encoder::SettingsForLevel(c.level);
        encoder::LazyChains chains(input, settings.chainDepths, 0, nullptr, settings.farRing);
        chains.AddUpTo(static_cast<std::uint32_t>(input.size()));
        encoder::MatchFinder finder(input, settings.chainDepths, chains, kDistance);
        finder.AddUpTo(kDistance);
        std::span<const encoder::Match> matches = finder.FindMatches(kDistance, kNiceLength);
        bool found = !matches.empty() && matches.back().distance == kDistance;
        EXPECT_EQ(found, c.reaches);
        if (found) {
            EXPECT_EQ(matches.back().length, AgreeingBytes(input, kDistance, kDistance));
        }
    }
}
} // namespace
} // namespace encoder_test
