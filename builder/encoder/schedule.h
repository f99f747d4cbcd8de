#pragma once
// The cheapest schedule of a stream setting that its codes can change anywhere (the literal width,
// the index-bit count): the stream's codes fall into blocks, each block is written under one of a
// few options, and a change of option costs the code that makes it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace encoder {

inline constexpr std::uint64_t kUnwritableBits = UINT64_MAX / 4; // no block can be written so
inline constexpr std::uint32_t kByteValues = 256;

struct ScheduleCosts {
    std::size_t blocks;
    std::size_t options; // at most 256
    // Bits of a block's codes under an option, or kUnwritableBits.
    std::function<std::uint64_t(std::size_t block, std::size_t option)> blockBits;
    // Bits of starting the stream with an option, and of changing to it later.
    std::function<std::uint64_t(std::size_t option)> startBits;
    std::function<std::uint64_t(std::size_t option)> changeBits;
};

// The option of every block, by a shortest path over blocks and options. Ties go to staying with
// an option, and else to the lowest option.
std::vector<std::size_t> CheapestSchedule(const ScheduleCosts& costs);

// The codes that write a schedule, for blocks of blockItems items each: one at item 0, with the
// first block's option (option 0 when there is no block), and one wherever the option changes.
// Switch is a {std::uint64_t item, setting} record; setting(option) gives an option's setting.
template <typename Switch, typename Setting>
std::vector<Switch> SwitchesOf(const std::vector<std::size_t>& chosen, std::size_t blockItems,
                               Setting setting) {
    std::vector<Switch> switches{{0, setting(chosen.empty() ? 0 : chosen[0])}};
    for (std::size_t block = 1; block < chosen.size(); ++block) {
        if (chosen[block] != chosen[block - 1]) {
            switches.push_back({block * blockItems, setting(chosen[block])});
        }
    }
    return switches;
}

} // namespace encoder
