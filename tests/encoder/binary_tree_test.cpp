// The binary tree reports, at every position, matches nearest first and each longer than the one
// before, every length exact, and the longest match there is, as a search of every earlier
// position finds it.
#include "builder/encoder/binary_tree.h"
#include "tests/encoder/sample_inputs.h"

#include <gtest/gtest.h>

namespace encoder_test {
namespace {

// Deep enough and long enough that nothing cuts the search short on these inputs.
constexpr std::uint32_t kUnboundedDepth = 1u << 20;
constexpr std::uint32_t kUnboundedLength = 1u << 20;

std::uint32_t Agreement(const Bytes& input, std::uint32_t pos, std::uint32_t distance) {
    std::uint32_t length = 0;
    while (pos + length < input.size() && input[pos + length] == input[pos - distance + length]) {
        ++length;
    }
    return length;
}

std::uint32_t LongestEarlier(const Bytes& input, std::uint32_t pos) {
    std::uint32_t longest = 0;
    for (std::uint32_t distance = 1; distance <= pos; ++distance) {
        longest = std::max(longest, Agreement(input, pos, distance));
    }
    return longest;
}

TEST(BinaryTreeTest, FindsTheLongestMatchWithExactLengthsNearestFirst) {
    for (Shape shape : {Shape::FewLetters, Shape::Text, Shape::Runs, Shape::Table}) {
        SCOPED_TRACE(ShapeName(shape));
        Bytes input = MakeInput(shape, 3000, 5);
        encoder::BinaryTree tree(input, 0, kUnboundedDepth, kUnboundedLength);
        for (std::uint32_t pos = 0; pos < input.size(); ++pos) {
            std::span<const encoder::Match> matches = tree.FindAndInsert();
            std::uint32_t previousLength = 0, previousDistance = 0;
            for (const encoder::Match& match : matches) {
                ASSERT_EQ(match.length, Agreement(input, pos, match.distance)) << "at " << pos;
                EXPECT_GT(match.length, previousLength);
                EXPECT_GT(match.distance, previousDistance);
                previousLength = match.length;
                previousDistance = match.distance;
            }
            // Below two bytes nothing is reported.
            std::uint32_t longest = LongestEarlier(input, pos);
            ASSERT_EQ(previousLength, longest < 2 ? 0 : longest) << "at " << pos;
        }
    }
}

// A match as long as the nice length ends the descent, and is still reported at its full length.
TEST(BinaryTreeTest, ReportsTheFullLengthOfAMatchBeyondTheNiceLength) {
    Bytes input = MakeInput(Shape::Random, 600, 2);
    input.insert(input.end(), input.begin(), input.begin() + 500);
    encoder::BinaryTree tree(input, 0, kUnboundedDepth, 16);
    while (tree.Position() < 600) {
        tree.Insert();
    }
    std::span<const encoder::Match> matches = tree.FindAndInsert();
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches.back().distance, 600u);
    EXPECT_EQ(matches.back().length, 500u);
}

} // namespace
} // namespace encoder_test
