#pragma once
// The settings a whole stream is written with, chosen from its final spans.
#include <cstdint>
#include <span>
#include <vector>

#include "builder/encoder/literal_schedule.h"
#include "builder/encoder/span.h"

namespace encoder {

struct StreamPlan {
    std::vector<LiteralSwitch> literals; // the first at literal 0
    uint32_t indexBits;                  // low offset bits of a new-offset match
};

// Turns every copy that no code can express with the last offset it now follows into singles.
SpanList ResolveCopies(const SpanList& spans);

// 7-bit literals wherever the literals of the spans lie within 128 values (mod 256) long enough
// for the saving to pay for the codes; the index-bit count that writes the new-offset matches in
// the fewest bits.
StreamPlan ChoosePlan(std::span<const uint8_t> input, const SpanList& spans);

// Bits of the index-bit code that sets the count.
uint32_t IndexCodeBits(uint32_t indexBits);

} // namespace encoder
