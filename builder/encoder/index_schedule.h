#pragma once
// Where a stream changes its index-bit count, the number of low offset bits that a new-offset match
// writes as they are. The count that suits the distances near a match best changes along a stream;
// an index-bit code costs a short match's bits and the count. The schedule is the cheapest sequence
// of counts over blocks of consecutive new-offset matches.
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

// An index-bit code written before the copy of this number, counting only the copies that a
// new-offset match alone can write (OnlyNewOffsetWrites).
struct IndexSwitch {
    std::uint64_t match;
    std::uint32_t indexBits; // low offset bits of a new-offset match
};

// The one count that writes all of distances, those of the new-offset matches in order, in the
// fewest bits, its code included; the stream's initial count wins ties.
std::uint32_t ChooseIndexBits(std::span<const std::uint32_t> distances);

// The first switch is at match 0 and is written only if its count is not the initial one; later
// ones change the count. preferred wins every tie.
std::vector<IndexSwitch> ScheduleIndexBits(std::span<const std::uint32_t> distances,
                                           std::uint32_t preferred);

// Bits of the index-bit code that sets the count.
std::uint32_t IndexCodeBits(std::uint32_t indexBits);

} // namespace encoder
