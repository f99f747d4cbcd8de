/*
 * Picks index-bit counts by adding up what each candidate would cost for the given distances. One
 * function tries every count over the whole list; the other prices every count per block and
 * leaves the cheapest sequence to CheapestSchedule.
 */
#include "builder/encoder/index_schedule.h"

#include "builder/encoder/code_costs.h"
#include "builder/encoder/schedule.h"

#include <algorithm>

namespace encoder {

namespace {

// New-offset matches per block of the schedule.
constexpr std::size_t kBlockMatches = 16;

// The initial count needs no code at the start, but a later change back to it pays for one.
std::uint64_t StartBits(std::uint32_t indexBits) {
    return indexBits == STREAM_INITIAL_INDEX_BITS ? 0 : IndexCodeBits(indexBits);
}

} // namespace

std::uint32_t ChooseIndexBits(std::span<const std::uint32_t> distances) {
    std::uint32_t bestBits = STREAM_INITIAL_INDEX_BITS;
    std::uint64_t bestCost = UINT64_MAX;
    for (std::uint32_t bits = kMinIndexBits; bits <= STREAM_MAX_USABLE_INDEX_BITS; ++bits) {
        std::uint64_t cost = StartBits(bits);
        for (std::uint32_t distance : distances) {
            cost += OffsetBits(distance, bits);
        }
        // Ties go to the smaller count unless the initial one is among them. With no distances the
        // initial count wins at cost 0.
        if (cost < bestCost || (cost == bestCost && bits == STREAM_INITIAL_INDEX_BITS)) {
            bestCost = cost;
            bestBits = bits;
        }
    }
    return bestBits;
}

// The preferred count comes first, so that it wins ties.
std::vector<IndexSwitch> ScheduleIndexBits(std::span<const std::uint32_t> distances,
                                           std::uint32_t preferred) {
    std::vector<std::uint32_t> options{preferred};
    for (std::uint32_t bits = kMinIndexBits; bits <= STREAM_MAX_USABLE_INDEX_BITS; ++bits) {
        if (bits != preferred) {
            options.push_back(bits);
        }
    }
    // Rounds up, so 33 distances make 3 blocks, the last holding one.
    std::size_t blocks = (distances.size() + kBlockMatches - 1) / kBlockMatches;
    ScheduleCosts costs{
        blocks, options.size(),
        [&](std::size_t block, std::size_t option) {
            std::uint64_t bits = 0;
            std::size_t end = std::min(distances.size(), (block + 1) * kBlockMatches);
            for (std::size_t at = block * kBlockMatches; at < end; ++at) {
                bits += OffsetBits(distances[at], options[option]);
            }
            return bits;
        },
        [&](std::size_t option) { return StartBits(options[option]); },
        [&](std::size_t option) { return std::uint64_t{IndexCodeBits(options[option])}; }};
    return SwitchesOf<IndexSwitch>(CheapestSchedule(costs), kBlockMatches,
                                   [&options](std::size_t option) { return options[option]; });
}

std::uint32_t IndexCodeBits(std::uint32_t indexBits) {
    // Starts one above the base so that the width field is never 0, which marks the end code. A
    // count of 12 needs at least 4 bits: 12 >> 3 is 1, 12 >> 4 is 0.
    std::uint32_t valueBits = STREAM_INDEX_CODE_WIDTH_BASE + 1;
    while (indexBits >> valueBits != 0) {
        ++valueBits;
    }
    return kShortMatchBits + valueBits;
}

} // namespace encoder
