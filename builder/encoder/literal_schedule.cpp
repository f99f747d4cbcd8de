/*
 * Finds which literal width and base are cheapest, either block by block or once for a whole
 * input. ScheduleLiterals reduces each block to the set of byte values in it, prices every
 * candidate setting against that set, and leaves the choice of path to CheapestSchedule.
 * ChooseLiteralRange works on its own, looking for one 7-bit range that holds all the literals.
 * LiteralWidthCodeBits supplies the price of a change of setting.
 */
#include "builder/encoder/literal_schedule.h"

#include "builder/encoder/code_costs.h"
#include "builder/encoder/schedule.h"

#include <algorithm>
#include <array>

namespace encoder {

namespace {

// Literals per block of the schedule: a setting holds for whole blocks.
constexpr std::size_t kBlockLiterals = 16;
// Bases of 7-bit literals tried besides the preferred setting's.
constexpr std::uint32_t kBaseStep = 8;

using ValueSet = std::array<std::uint64_t, kByteValues / 64>;

void AddValue(ValueSet& set, std::uint8_t value) {
    set[value / 64] |= std::uint64_t{1} << (value % 64);
}

struct Option {
    LiteralSetting setting;
    ValueSet writable; // values a literal can have under the setting
};

Option MakeOption(LiteralSetting setting) {
    Option option{setting, {}};
    std::uint32_t range = setting.width == kWideLiteralBits ? kByteValues : kNarrowLiteralRange;
    for (std::uint32_t value = 0; value < range; ++value) {
        // The cast wraps past 255, so base 200 covers 200 to 255 and then 0 to 71.
        AddValue(option.writable, static_cast<std::uint8_t>(setting.base + value));
    }
    return option;
}

// The preferred setting first, so that it wins ties, then 8-bit literals and the 7-bit bases.
std::vector<Option> MakeOptions(LiteralSetting preferred) {
    std::vector<Option> options{MakeOption(preferred), MakeOption({kWideLiteralBits, 0})};
    for (std::uint32_t base = 0; base < kByteValues; base += kBaseStep) {
        options.push_back(MakeOption({kNarrowLiteralBits, static_cast<std::uint8_t>(base)}));
    }
    return options;
}

bool Writable(const Option& option, const ValueSet& values) {
    for (std::size_t word = 0; word < values.size(); ++word) {
        if ((values[word] & ~option.writable[word]) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<LiteralSwitch> ScheduleLiterals(std::span<const std::uint8_t> literals,
                                            LiteralSetting preferred) {
    std::vector<Option> options = MakeOptions(preferred);
    // Rounded up, so 33 literals make three blocks, the last holding one literal.
    std::size_t blocks = (literals.size() + kBlockLiterals - 1) / kBlockLiterals;
    std::vector<ValueSet> values(blocks);
    for (std::size_t at = 0; at < literals.size(); ++at) {
        AddValue(values[at / kBlockLiterals], literals[at]);
    }
    auto codeBits = [&options](std::size_t option) {
        return std::uint64_t{LiteralWidthCodeBits(options[option].setting)};
    };
    ScheduleCosts costs{
        blocks, options.size(),
        [&](std::size_t block, std::size_t option) {
            // One value outside the setting's range rules the setting out for the whole block.
            if (!Writable(options[option], values[block])) {
                return kUnwritableBits;
            }
            std::size_t count = std::min(kBlockLiterals, literals.size() - block * kBlockLiterals);
            return std::uint64_t{count} * LiteralCodeBits(options[option].setting.width);
        },
        codeBits, codeBits};
    return SwitchesOf<LiteralSwitch>(
        CheapestSchedule(costs), kBlockLiterals,
        [&options](std::size_t option) { return options[option].setting; });
}

LiteralSetting ChooseLiteralRange(std::span<const std::uint8_t> literals) {
    LiteralSetting wide{kWideLiteralBits, 0};
    // Each 7-bit literal saves one bit, which must exceed the cost of the base. Empty input also
    // returns here, so the search for the first present value below always ends.
    if (literals.size() * (kWideLiteralBits - kNarrowLiteralBits) <= STREAM_LITERAL_BASE_BITS) {
        return wide;
    }
    std::array<bool, kByteValues> present{};
    for (std::uint8_t literal : literals) {
        present[literal] = true;
    }
    std::uint32_t first = 0;
    while (!present[first]) {
        ++first;
    }
    // The values lie on a circle of 256, and the narrowest range holding them starts right after
    // the widest gap. For 5 and 250 the gaps are 245 and 11, so the base is 250 and 5 is reached
    // as 250 + 11. The last step returns to first, which measures the gap across 255.
    std::uint32_t widestGap = 0;
    std::uint32_t afterGap = first;
    std::uint32_t previous = first;
    for (std::uint32_t step = 1; step <= kByteValues; ++step) {
        std::uint32_t value = (first + step) % kByteValues;
        if (!present[value]) {
            continue;
        }
        std::uint32_t gap = (value - previous + kByteValues) % kByteValues;
        // A lone distinct value meets only itself, a full circle away, which the modulo turns into
        // 0.
        if (gap == 0) {
            gap = kByteValues;
        }
        if (gap > widestGap) {
            widestGap = gap;
            afterGap = value;
        }
        previous = value;
    }
    // The difference is the distance from the base to the last value, at most 127 for 7 bits: 0
    // and 127 fit, 0 and 128 do not.
    if (kByteValues - widestGap >= kNarrowLiteralRange) {
        return wide;
    }
    return {kNarrowLiteralBits, static_cast<std::uint8_t>(afterGap)};
}

std::uint32_t LiteralWidthCodeBits(const LiteralSetting& setting) {
    std::uint32_t bits = kRawCodeBits + 1; // the nibble code, "not a raw run" and the width bit
    // Only a 7-bit setting carries a base in its code.
    return setting.width == kNarrowLiteralBits ? bits + STREAM_LITERAL_BASE_BITS : bits;
}

} // namespace encoder
