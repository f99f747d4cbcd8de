#include "builder/encoder/literal_schedule.h"

#include <algorithm>
#include <array>

#include "builder/encoder/code_costs.h"

namespace encoder {

namespace {

// Literals per block of the schedule: a setting holds for whole blocks.
constexpr std::size_t kBlockLiterals = 16;
// Bases of 7-bit literals tried besides the preferred setting's.
constexpr uint32_t kBaseStep = 8;
constexpr uint32_t kByteValues = 256;
constexpr uint64_t kImpossible = UINT64_MAX / 4;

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

// The cheapest schedule by blocks, as a shortest path whose states are the options: staying costs
// nothing, changing costs the code of the new setting.
class Scheduler {
  public:
    Scheduler(std::span<const uint8_t> literals, LiteralSetting preferred)
        : literals_(literals), options_(MakeOptions(preferred)), bits_(options_.size()),
          next_(options_.size()) {}

    std::vector<LiteralSwitch> Run();

  private:
    void AddBlock(std::size_t block);
    std::size_t Cheapest() const;

    std::span<const uint8_t> literals_;
    std::vector<Option> options_;
    std::vector<uint64_t> bits_; // per option: the cheapest schedule ending in it
    std::vector<uint64_t> next_;
    std::vector<uint8_t> from_; // per block and option: the option of the block before
};

void Scheduler::AddBlock(std::size_t block) {
    std::size_t begin = block * kBlockLiterals;
    std::size_t count = std::min(kBlockLiterals, literals_.size() - begin);
    ValueSet values{};
    for (std::size_t at = begin; at < begin + count; ++at)
        AddValue(values, literals_[at]);
    std::size_t cheapest = Cheapest();
    for (std::size_t option = 0; option < options_.size(); ++option) {
        const LiteralSetting& setting = options_[option].setting;
        uint64_t stay = block == 0 ? kImpossible : bits_[option];
        uint64_t change = (block == 0 ? 0 : bits_[cheapest]) + LiteralWidthCodeBits(setting);
        uint8_t previous = static_cast<uint8_t>(change < stay ? cheapest : option);
        uint64_t bits = std::min(stay, change);
        if (!Writable(options_[option], values))
            bits = kImpossible;
        else
            bits += count * LiteralCodeBits(setting.width);
        next_[option] = std::min(bits, kImpossible);
        from_.push_back(block == 0 ? static_cast<uint8_t>(option) : previous);
    }
    bits_.swap(next_);
}

std::size_t Scheduler::Cheapest() const {
    return static_cast<std::size_t>(std::ranges::min_element(bits_) - bits_.begin());
}

std::vector<LiteralSwitch> Scheduler::Run() {
    std::size_t blocks = (literals_.size() + kBlockLiterals - 1) / kBlockLiterals;
    for (std::size_t block = 0; block < blocks; ++block)
        AddBlock(block);
    std::vector<LiteralSwitch> switches;
    std::size_t option = blocks == 0 ? 0 : Cheapest();
    for (std::size_t block = blocks; block-- > 0;) {
        std::size_t previous = from_[block * options_.size() + option];
        if (block == 0 || previous != option)
            switches.push_back({block * kBlockLiterals, options_[option].setting});
        option = previous;
    }
    if (switches.empty())
        switches.push_back({0, options_[0].setting});
    std::ranges::reverse(switches);
    return switches;
}

} // namespace

std::vector<LiteralSwitch> ScheduleLiterals(std::span<const uint8_t> literals,
                                            LiteralSetting preferred) {
    return Scheduler(literals, preferred).Run();
}

uint32_t LiteralWidthCodeBits(const LiteralSetting& setting) {
    uint32_t bits = kRawCodeBits + 1; // the nibble code, "not a raw run" and the width bit
    return setting.width == kNarrowLiteralBits ? bits + STREAM_LITERAL_BASE_BITS : bits;
}

} // namespace encoder
