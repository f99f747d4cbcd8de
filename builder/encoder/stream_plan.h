#pragma once
// The settings a whole stream is written with, chosen from its final spans.
#include <cstdint>
#include <span>

#include "builder/encoder/span.h"

namespace encoder {

struct StreamPlan {
    uint32_t literalWidth; // 7 or 8
    uint8_t literalBase;   // added to every 7-bit literal
    uint32_t indexBits;    // low offset bits of a new-offset match
};

// Turns every copy that no code can express with the last offset it now follows into singles.
SpanList ResolveCopies(const SpanList& spans);

// 7-bit literals when every literal of the spans lies within 128 values (mod 256) and the saving
// pays for the base; the index-bit count that writes the new-offset matches in the fewest bits.
StreamPlan ChoosePlan(std::span<const uint8_t> input, const SpanList& spans);

// Bits of the index-bit code that sets the count.
uint32_t IndexCodeBits(uint32_t indexBits);

} // namespace encoder
