// The encoder writes every code the format has, on inputs that call for it, and those streams
// decode; its settings follow the input.
#include "pack/stream_format.h"
#include "tests/encoder/round_trip.h"

#include <gtest/gtest.h>
#include <string>

namespace encoder_test {
namespace {

using encoder::TokenKind;

struct CodeCase {
    TokenKind kind;
    Shape shape;
    std::size_t size;
};

TEST(TokenUseTest, EveryCodeAppearsOnSuitableInputAndDecodes) {
    const CodeCase cases[] = {
        {TokenKind::Literal, Shape::Text, 4096},
        {TokenKind::ZeroByte, Shape::Table, 4096},
        {TokenKind::NearCopy, Shape::Text, 4096},
        {TokenKind::ShortMatch, Shape::Text, 4096},
        {TokenKind::RepeatMatch, Shape::Table, 4096},
        {TokenKind::NewOffsetMatch, Shape::Text, 4096},
        {TokenKind::RawRun, Shape::Random, 4096},
        {TokenKind::LiteralWidth, Shape::Zeros, 0},
        {TokenKind::IndexBits, Shape::Table, 100000},
        {TokenKind::End, Shape::Zeros, 0},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE("code " + std::to_string(static_cast<int>(c.kind)) + " on " +
                     ShapeName(c.shape));
        EXPECT_GT(ExpectRoundTrip(MakeInput(c.shape, c.size)).Count(c.kind), 0u);
    }
}

TEST(TokenUseTest, RawRunsCoverIncompressibleStretches) {
    Bytes input = MakeInput(Shape::Mixed, 1 << 20);
    encoder::TokenStats stats = ExpectRoundTrip(input);
    // Random data makes up about a fifth of the mixed input.
    EXPECT_GT(stats.rawBytes, input.size() / 8);
    EXPECT_EQ(stats.rawBytes % STREAM_RAW_RUN_LENGTH, 0u);
}

TEST(TokenUseTest, SevenBitLiteralsWhenEveryLiteralFitsTheirRange) {
    encoder::TokenStats narrow = ExpectRoundTrip(MakeInput(Shape::NarrowRange, 100000));
    EXPECT_EQ(narrow.literalWidth, 7u);
    EXPECT_EQ(narrow.literalBase, 150u); // the smallest value of the range
    EXPECT_EQ(ExpectRoundTrip(MakeInput(Shape::Text, 100000)).literalWidth, 7u);
    EXPECT_EQ(ExpectRoundTrip(MakeInput(Shape::Table, 100000)).literalWidth, 8u);
}

// Offsets all over a megabyte take more low bits than the initial count, which the 5-bit field of
// the index-bit code carries; close ones take fewer.
TEST(TokenUseTest, IndexBitCountFollowsTheOffsets) {
    EXPECT_GE(ExpectRoundTrip(MakeInput(Shape::FarCopies, 1400000)).indexBits, 16u);
    EXPECT_LT(ExpectRoundTrip(MakeInput(Shape::Table, 4096)).indexBits, STREAM_INITIAL_INDEX_BITS);
}

// Three literals and a short match are the cheapest codes for abcabc, so the stream is the
// format's own example bit for bit: header, checksum, words and the zero bits after the end code.
TEST(TokenUseTest, AbcabcGivesTheFormatsExampleStream) {
    const Bytes input = {'a', 'b', 'c', 'a', 'b', 'c'};
    const Bytes expected = {0x4A, 0x43, 0x06, 0x00, 0x00, 0x00, 0xC2, 0xCA, 0xCC,
                            0xC1, 0x56, 0x6C, 0xD8, 0x20, 0x00, 0x00, 0x0D, 0x30};
    EXPECT_EQ(encoder::EncodeStream(input, {}), expected);
}

} // namespace
} // namespace encoder_test
