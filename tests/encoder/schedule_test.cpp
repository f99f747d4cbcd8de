// Settings that change within a stream: the schedule is the cheapest there is, and streams whose
// literals or offsets change character mid-way change their settings there and decode.
#include "builder/encoder/schedule.h"
#include "tests/encoder/round_trip.h"

#include <gtest/gtest.h>
#include <random>

namespace encoder_test {
namespace {

struct Table {
    std::vector<std::vector<std::uint64_t>> block; // [block][option]
    std::vector<std::uint64_t> start;
    std::vector<std::uint64_t> change;
};

std::uint64_t TotalBits(const Table& table, const std::vector<std::size_t>& chosen) {
    std::uint64_t bits = table.start[chosen[0]];
    for (std::size_t b = 0; b < chosen.size(); ++b) {
        if (b > 0 && chosen[b] != chosen[b - 1]) {
            bits += table.change[chosen[b]];
        }
        bits += table.block[b][chosen[b]];
    }
    return bits;
}

// Every sequence of options, counted like digits.
std::uint64_t CheapestByTrying(const Table& table, std::size_t options) {
    std::vector<std::size_t> chosen(table.block.size(), 0);
    std::uint64_t best = UINT64_MAX;
    while (true) {
        best = std::min(best, TotalBits(table, chosen));
        std::size_t digit = 0;
        while (digit < chosen.size() && ++chosen[digit] == options) {
            chosen[digit++] = 0;
        }
        if (digit == chosen.size()) {
            return best;
        }
    }
}

TEST(ScheduleTest, IsAsCheapAsTheBestOfEverySequence) {
    std::mt19937 random(3);
    constexpr std::size_t kBlocks = 6, kOptions = 3;
    for (int round = 0; round < 200; ++round) {
        Table table;
        std::uniform_int_distribution<std::uint64_t> bits(0, 40);
        for (std::size_t b = 0; b < kBlocks; ++b) {
            table.block.push_back({bits(random), bits(random), bits(random)});
        }
        for (std::size_t o = 0; o < kOptions; ++o) {
            table.start.push_back(bits(random));
            table.change.push_back(bits(random));
        }
        encoder::ScheduleCosts costs{
            kBlocks, kOptions, [&](std::size_t b, std::size_t o) { return table.block[b][o]; },
            [&](std::size_t o) { return table.start[o]; },
            [&](std::size_t o) { return table.change[o]; }};
        std::vector<std::size_t> chosen = encoder::CheapestSchedule(costs);
        ASSERT_EQ(chosen.size(), kBlocks);
        EXPECT_EQ(TotalBits(table, chosen), CheapestByTrying(table, kOptions)) << "round " << round;
    }
}

Bytes Concatenated(const Bytes& first, const Bytes& second) {
    Bytes out = first;
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

// Text takes 7-bit literals from base 0, the narrow range 7-bit ones from base 150; close table
// offsets take few index bits, copies from all over a megabyte many.
TEST(ScheduleTest, SettingsChangeWhereTheInputDoes) {
    for (int level : {encoder::kMinLevel, encoder::kDefaultLevel, encoder::kMaxLevel}) {
        SCOPED_TRACE("level " + std::to_string(level));
        encoder::TokenStats literals = ExpectRoundTrip(
            Concatenated(MakeInput(Shape::Text, 100000), MakeInput(Shape::NarrowRange, 100000)),
            level);
        EXPECT_GE(literals.Count(encoder::TokenKind::LiteralWidth), 2u);
        encoder::TokenStats offsets = ExpectRoundTrip(
            Concatenated(MakeInput(Shape::Table, 20000), MakeInput(Shape::FarCopies, 1400000)),
            level);
        EXPECT_GE(offsets.Count(encoder::TokenKind::IndexBits), 2u);
    }
}

} // namespace
} // namespace encoder_test
