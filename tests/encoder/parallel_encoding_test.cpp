// Inputs of several segments are parsed on several threads: the stream is the same for every
// thread count, and a failure in the progress report ends the encoding.
#include "builder/encoder/optimal_parser.h"
#include "builder/encoder/segments.h"
#include "tests/encoder/round_trip.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace encoder_test {
namespace {

// Two whole segments of the lazy parses and part of a third.
const Bytes& ThreeSegmentInput() {
    static const Bytes input = MakeInput(Shape::Mixed, 2 * encoder::kSegmentBytes + 300000, 7);
    return input;
}

// One whole segment of the optimal parse and part of a second.
const Bytes& TwoTreeSegmentInput() {
    static const Bytes input = MakeInput(Shape::Mixed, encoder::kTreeSegmentBytes + 300000, 7);
    return input;
}

TEST(ParallelEncodingTest, StreamIsTheSameForEveryThreadCount) {
    for (int level : {encoder::kMinLevel, encoder::kDefaultLevel, encoder::kMaxLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Bytes& input =
            level == encoder::kMaxLevel ? TwoTreeSegmentInput() : ThreeSegmentInput();
        std::vector<std::uint8_t> single = encoder::EncodeStream(input, OptionsFor(level, 1));
        for (unsigned threads : {2u, 3u, 16u}) {
            EXPECT_EQ(encoder::EncodeStream(input, OptionsFor(level, threads)), single)
                << threads << " threads";
        }
    }
}

TEST(ParallelEncodingTest, SegmentedStreamsDecodeToInput) {
    ExpectRoundTrip(TwoTreeSegmentInput(), encoder::kMaxLevel);
}

TEST(ParallelEncodingTest, AnExceptionFromProgressEndsTheEncoding) {
    encoder::EncoderOptions options = OptionsFor(encoder::kDefaultLevel, 3);
    options.progress = [](std::uint64_t, std::uint64_t) { throw std::runtime_error("cancelled"); };
    EXPECT_THROW(encoder::EncodeStream(ThreeSegmentInput(), options), std::runtime_error);
}

} // namespace
} // namespace encoder_test
