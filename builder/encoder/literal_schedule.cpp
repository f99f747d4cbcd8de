#include "builder/encoder/literal_schedule.h"

#include <algorithm>
#include <array>

#include "builder/encoder/code_costs.h"
#include "builder/encoder/schedule.h"

namespace encoder {

namespace {

// Literals per block of the schedule: a setting holds for whole blocks.
constexpr std::size_t kBlockLiterals = 16;
// Bases of 7-bit literals tried besides the preferred setting's.
constexpr uint32_t kBaseStep = 8;
constexpr uint32_t kByteValues = 256;

using ValueSet = std::array<uint64_t, kByteValues / 64>;

void AddValue(ValueSet& set, uint8_t value) {
    set[value / 64] |= uint64_t{1} << (value % 64);
}

struct Option {
    LiteralSetting setting;
    ValueSet writable; // values a literal can have under the setting
};

Option MakeOption(LiteralSetting setting) {
    Option option{setting, {}};
    uint32_t range = setting.width == kWideLiteralBits ? kByteValues : kNarrowLiteralRange;
    for (uint32_t value = 0; value < range; ++value)
        AddValue(option.writable, static_cast<uint8_t>(setting.base + value));
    return option;
}

// The preferred setting first, so that it wins ties, then 8-bit literals and the 7-bit bases.
std::vector<Option> MakeOptions(LiteralSetting preferred) {
    std::vector<Option> options{MakeOption(preferred), MakeOption({kWideLiteralBits, 0})};
    for (uint32_t base = 0; base < kByteValues; base += kBaseStep)
        options.push_back(MakeOption({kNarrowLiteralBits, static_cast<uint8_t>(base)}));
    return options;
}

bool Writable(const Option& option, const ValueSet& values) {
    for (std::size_t word = 0; word < values.size(); ++word)
        if ((values[word] & ~option.writable[word]) != 0)
            return false;
    return true;
}

} // namespace

std::vector<LiteralSwitch> ScheduleLiterals(std::span<const uint8_t> literals,
                                            LiteralSetting preferred) {
    std::vector<Option> options = MakeOptions(preferred);
    std::size_t blocks = (literals.size() + kBlockLiterals - 1) / kBlockLiterals;
    std::vector<ValueSet> values(blocks);
    for (std::size_t at = 0; at < literals.size(); ++at)
        AddValue(values[at / kBlockLiterals], literals[at]);
    auto codeBits = [&options](std::size_t option) {
        return uint64_t{LiteralWidthCodeBits(options[option].setting)};
    };
    ScheduleCosts costs{blocks, options.size(),
                        [&](std::size_t block, std::size_t option) {
                            if (!Writable(options[option], values[block]))
                                return kUnwritableBits;
                            std::size_t count =
                                std::min(kBlockLiterals, literals.size() - block * kBlockLiterals);
                            return uint64_t{count} * LiteralCodeBits(options[option].setting.width);
                        },
                        codeBits, codeBits};
    std::vector<std::size_t> chosen = CheapestSchedule(costs);
    std::vector<LiteralSwitch> switches{{0, options[chosen.empty() ? 0 : chosen[0]].setting}};
    for (std::size_t block = 1; block < blocks; ++block)
        if (chosen[block] != chosen[block - 1])
            switches.push_back({block * kBlockLiterals, options[chosen[block]].setting});
    return switches;
}

uint32_t LiteralWidthCodeBits(const LiteralSetting& setting) {
    uint32_t bits = kRawCodeBits + 1; // the nibble code, "not a raw run" and the width bit
    return setting.width == kNarrowLiteralBits ? bits + STREAM_LITERAL_BASE_BITS : bits;
}

} // namespace encoder
