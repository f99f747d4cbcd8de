// Streams from the encoder decode, through the launcher's own decoder, to exactly their input.
#include "builder/encoder/segments.h"
#include "tests/encoder/round_trip.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>
#include <tuple>

namespace encoder_test {
namespace {

using RoundTripCase = std::tuple<Shape, std::size_t>;

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, DecodesToInput) {
    auto [shape, size] = GetParam();
    ExpectRoundTrip(MakeInput(shape, size), encoder::kDefaultLevel);
}

INSTANTIATE_TEST_SUITE_P(
    ShapesAndSizes, RoundTripTest,
    testing::Combine(testing::Values(Shape::Random, Shape::Runs, Shape::Text, Shape::Table,
                                     Shape::Zeros, Shape::NarrowRange, Shape::Mixed,
                                     Shape::FarCopies),
                     testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 255, 256, 257, 511, 4096, 70000)),
    [](const testing::TestParamInfo<RoundTripCase>& paramInfo) {
        return ShapeName(std::get<0>(paramInfo.param)) + "_" +
               std::to_string(std::get<1>(paramInfo.param));
    });

class LevelRoundTripTest : public testing::TestWithParam<int> {};

TEST_P(LevelRoundTripTest, DecodesEveryShapeToInput) {
    for (Shape shape :
         {Shape::Random, Shape::Runs, Shape::Text, Shape::Table, Shape::Mixed, Shape::FewLetters}) {
        SCOPED_TRACE(ShapeName(shape));
        ExpectRoundTrip(MakeInput(shape, 100000, 3), GetParam());
    }
}

// The levels that choose their settings from a first parse do so for nothing to parse, too.
TEST_P(LevelRoundTripTest, DecodesTinyInputsToInput) {
    for (std::size_t size : {0, 1, 5}) {
        SCOPED_TRACE(size);
        ExpectRoundTrip(MakeInput(Shape::Text, size), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, LevelRoundTripTest,
                         testing::Range(encoder::kMinLevel, encoder::kMaxLevel + 1));

TEST(RoundTripTest, LargeInputsDecodeToInput) {
    ExpectRoundTrip(MakeInput(Shape::Mixed, 3 << 20), encoder::kDefaultLevel);
    ExpectRoundTrip(MakeInput(Shape::Text, 2 << 20), encoder::kMinLevel);
}

// Copies just below and above each distance where the length bonus of a new-offset match changes,
// and at the largest short-match distance.
TEST(RoundTripTest, CopiesAtLengthBonusThresholdsDecodeToInput) {
    ExpectRoundTrip(
        RepeatsAtDistances({126, 127, 128, 129, 638, 639, 640, 14334, 14335, 65535, 65536, 65537}),
        encoder::kDefaultLevel);
}

// One segment, parsed on the calling thread, and several, parsed on others while the calling
// thread reports.
TEST(RoundTripTest, ProgressRisesToTheInputSizeOnTheCallingThread) {
    for (std::size_t size : {std::size_t{1} << 20, 2 * std::size_t{encoder::kSegmentBytes} + 1}) {
        SCOPED_TRACE(size);
        Bytes input = MakeInput(Shape::Text, size);
        std::vector<std::uint64_t> reported;
        std::thread::id caller = std::this_thread::get_id();
        encoder::EncoderOptions options = OptionsFor(encoder::kDefaultLevel, 3);
        options.progress = [&](std::uint64_t done, std::uint64_t total) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(total, input.size());
            reported.push_back(done);
        };
        encoder::EncodeStream(input, options);
        ASSERT_GE(reported.size(), 2u);
        EXPECT_TRUE(std::ranges::is_sorted(reported));
        EXPECT_EQ(reported.back(), input.size());
    }
}

} // namespace
} // namespace encoder_test
