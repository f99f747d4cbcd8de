/*
 * A forward pass keeps, for each option, the least bits of any schedule ending in it and records
 * the option before; a backward pass then reads the choices off that record.
 */
#include "builder/encoder/schedule.h"

#include <algorithm>

namespace encoder {

std::vector<std::size_t> CheapestSchedule(const ScheduleCosts& costs) {
    std::size_t options = costs.options;
    std::vector<std::uint64_t> bits(options);
    std::vector<std::uint64_t> next(options);
    std::vector<std::uint8_t> from(costs.blocks *
                                   options); // per block and option: the option before
    auto cheapest = [&bits] {
        return static_cast<std::size_t>(std::ranges::min_element(bits) - bits.begin());
    };
    for (std::size_t block = 0; block < costs.blocks; ++block) {
        std::size_t best = cheapest();
        for (std::size_t option = 0; option < options; ++option) {
            std::uint64_t stay = block == 0 ? costs.startBits(option) : bits[option];
            // A change costs the same from whichever option it comes, so only the cheapest one so
            // far needs trying. With totals of 10 and 14 and a change of 3, the second option is
            // reached at 13.
            std::uint64_t change =
                block == 0 ? kUnwritableBits : bits[best] + costs.changeBits(option);
            bool changes = change < stay;
            from[block * options + option] = static_cast<std::uint8_t>(changes ? best : option);
            std::uint64_t blockBits = costs.blockBits(block, option);
            // The cap keeps totals of unwritable schedules from growing block by block until they
            // wrap.
            next[option] = blockBits >= kUnwritableBits
                               ? kUnwritableBits
                               : std::min(std::min(stay, change) + blockBits, kUnwritableBits);
        }
        bits.swap(next);
    }
    std::vector<std::size_t> chosen(costs.blocks);
    std::size_t option = cheapest();
    for (std::size_t block = costs.blocks; block-- > 0;) {
        chosen[block] = option;
        option = from[block * options + option];
    }
    return chosen;
}

} // namespace encoder
