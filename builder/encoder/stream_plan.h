#pragma once
// The settings a whole stream is written with, chosen from its final spans.
#include "builder/encoder/index_schedule.h"
#include "builder/encoder/literal_schedule.h"
#include "builder/encoder/span.h"

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct StreamPlan {
    std::vector<LiteralSwitch> literals; // the first at literal 0
    std::vector<IndexSwitch> offsets;    // the first at match 0, written only if not the initial
    std::uint32_t indexBits;             // the one count best for the whole stream
};

// Turns every copy that no code can express with the last offset it now follows into singles; the
// spans follow a last offset of lastOffset.
SpanList ResolveCopies(const SpanList& spans,
                       std::uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET);

// What the settings of a plan are chosen from: the literals in the order they are written, and the
// distances of the copies that only a new-offset match can write.
struct PlanInputs {
    std::vector<std::uint8_t> literals;
    std::vector<std::uint32_t> distances;
};

// Adds those of the spans, which begin at start.
void GatherPlanInputs(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                      PlanInputs& inputs);

// 7-bit literals wherever the literals of the spans lie within 128 values (mod 256) long enough
// for the saving to pay for the codes; the index-bit counts that write the new-offset matches in
// the fewest bits, changing where their offsets change enough to pay for the codes. The spans
// begin at start; the switches count literals and matches from there.
StreamPlan ChoosePlan(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans);
StreamPlan ChoosePlan(const PlanInputs& inputs);

} // namespace encoder
