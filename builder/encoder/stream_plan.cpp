/*
 * Settles what the parse left open: which copies can be written as copies, and with which literal
 * widths and index-bit counts. ResolveCopies has to run first, because a copy turned into singles
 * can add literals and changes the last offset that later copies follow, and both feed the plan.
 * ChoosePlan then gathers literals and distances in stream order and builds a schedule from each
 * list.
 */
#include "builder/encoder/stream_plan.h"

#include "builder/encoder/code_costs.h"

#include <vector>

namespace encoder {

namespace {

// The setting that suits every literal of the stream is the one the schedule prefers.
std::vector<LiteralSwitch> ChooseLiteralWidths(std::span<const std::uint8_t> literals) {
    return ScheduleLiterals(literals, ChooseLiteralRange(literals));
}

void GatherLiterals(std::span<const std::uint8_t> input, std::uint32_t pos, const SpanList& spans,
                    std::vector<std::uint8_t>& literals) {
    for (const Span& span : spans) {
        if (span.kind != SpanKind::Singles) {
            pos += span.length;
            continue;
        }
        // Only singles that end up as literals are gathered, as the switches count literals; the
        // loop also leaves pos at the next span.
        for (std::uint32_t end = pos + span.length; pos < end; ++pos) {
            if (ChooseSingleCode(input, pos) == SingleCode::Literal) {
                literals.push_back(input[pos]);
            }
        }
    }
}

void GatherNewOffsetDistances(const SpanList& spans, std::uint32_t lastOffset,
                              std::vector<std::uint32_t>& distances) {
    for (const Span& span : spans) {
        if (span.kind != SpanKind::Copy) {
            continue;
        }
        if (OnlyNewOffsetWrites(span.length, span.distance, lastOffset)) {
            distances.push_back(span.distance);
        }
        // A copy left out of the list still sets the last offset: after distances 40 and 40, a
        // third copy is judged against 40 as well.
        lastOffset = span.distance;
    }
}

} // namespace

SpanList ResolveCopies(const SpanList& spans, std::uint32_t lastOffset) {
    SpanList out;
    out.reserve(spans.size());
    for (const Span& span : spans) {
        // Validity does not depend on the index-bit count, so any count will do here.
        if (span.kind == SpanKind::Copy &&
            ChooseCopyCoding(span.length, span.distance, lastOffset, STREAM_INITIAL_INDEX_BITS)
                    .code == CopyCode::None) {
            // lastOffset stays as it was, so the next copy is judged against the last copy kept.
            AppendSpan(out, {SpanKind::Singles, span.length, 0});
            continue;
        }
        if (span.kind == SpanKind::Copy) {
            lastOffset = span.distance;
        }
        AppendSpan(out, span);
    }
    return out;
}

void GatherPlanInputs(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                      PlanInputs& inputs) {
    GatherLiterals(input, start.pos, spans, inputs.literals);
    GatherNewOffsetDistances(spans, start.lastOffset, inputs.distances);
}

StreamPlan ChoosePlan(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans) {
    PlanInputs inputs;
    GatherPlanInputs(input, start, spans, inputs);
    return ChoosePlan(inputs);
}

StreamPlan ChoosePlan(const PlanInputs& inputs) {
    std::uint32_t indexBits = ChooseIndexBits(inputs.distances);
    return {ChooseLiteralWidths(inputs.literals), ScheduleIndexBits(inputs.distances, indexBits),
            indexBits};
}

} // namespace encoder
