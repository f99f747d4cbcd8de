#include "builder/encoder/stream_plan.h"

#include <algorithm>
#include <array>
#include <vector>

#include "builder/encoder/code_costs.h"
#include "builder/encoder/schedule.h"

namespace encoder {

namespace {

constexpr uint32_t kByteValues = 256;
// New-offset matches per block of the index-bit schedule.
constexpr std::size_t kBlockMatches = 16;

LiteralSetting ChooseLiteralRange(const std::array<bool, kByteValues>& present, uint64_t literals) {
    LiteralSetting wide{kWideLiteralBits, 0};
    if (literals * (kWideLiteralBits - kNarrowLiteralBits) <= STREAM_LITERAL_BASE_BITS)
        return wide;
    uint32_t first = 0;
    while (!present[first])
        ++first;
    uint32_t widestGap = 0;
    uint32_t afterGap = first;
    uint32_t previous = first;
    for (uint32_t step = 1; step <= kByteValues; ++step) {
        uint32_t value = (first + step) % kByteValues;
        if (!present[value])
            continue;
        uint32_t gap = (value - previous + kByteValues) % kByteValues;
        if (gap == 0)
            gap = kByteValues;
        if (gap > widestGap) {
            widestGap = gap;
            afterGap = value;
        }
        previous = value;
    }
    if (kByteValues - widestGap >= kNarrowLiteralRange)
        return wide;
    return {kNarrowLiteralBits, static_cast<uint8_t>(afterGap)};
}

// The setting that suits every literal of the stream is the one the schedule prefers.
std::vector<LiteralSwitch> ChooseLiteralWidths(std::span<const uint8_t> input,
                                               const SpanList& spans) {
    std::array<bool, kByteValues> present{};
    std::vector<uint8_t> literals;
    uint32_t pos = 0;
    for (const Span& span : spans) {
        if (span.kind != SpanKind::Singles) {
            pos += span.length;
            continue;
        }
        for (uint32_t end = pos + span.length; pos < end; ++pos) {
            if (ChooseSingleCode(input, pos) == SingleCode::Literal) {
                present[input[pos]] = true;
                literals.push_back(input[pos]);
            }
        }
    }
    return ScheduleLiterals(literals, ChooseLiteralRange(present, literals.size()));
}

// Distances of the copies that only a new-offset match can write.
std::vector<uint32_t> NewOffsetDistances(const SpanList& spans) {
    std::vector<uint32_t> distances;
    uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
    for (const Span& span : spans) {
        if (span.kind != SpanKind::Copy)
            continue;
        if (OnlyNewOffsetWrites(span.length, span.distance, lastOffset))
            distances.push_back(span.distance);
        lastOffset = span.distance;
    }
    return distances;
}

uint32_t ChooseIndexBits(const std::vector<uint32_t>& distances) {
    uint32_t bestBits = STREAM_INITIAL_INDEX_BITS;
    uint64_t bestCost = UINT64_MAX;
    for (uint32_t bits = kMinIndexBits; bits <= STREAM_MAX_USABLE_INDEX_BITS; ++bits) {
        uint64_t cost = bits == STREAM_INITIAL_INDEX_BITS ? 0 : IndexCodeBits(bits);
        for (uint32_t distance : distances)
            cost += OffsetBits(distance, bits);
        if (cost < bestCost || (cost == bestCost && bits == STREAM_INITIAL_INDEX_BITS)) {
            bestCost = cost;
            bestBits = bits;
        }
    }
    return bestBits;
}

// The count best for the whole stream comes first, so that it wins ties.
std::vector<IndexSwitch> ScheduleIndexBits(const std::vector<uint32_t>& distances,
                                           uint32_t preferred) {
    std::vector<uint32_t> options{preferred};
    for (uint32_t bits = kMinIndexBits; bits <= STREAM_MAX_USABLE_INDEX_BITS; ++bits)
        if (bits != preferred)
            options.push_back(bits);
    std::size_t blocks = (distances.size() + kBlockMatches - 1) / kBlockMatches;
    ScheduleCosts costs{
        blocks, options.size(),
        [&](std::size_t block, std::size_t option) {
            uint64_t bits = 0;
            std::size_t end = std::min(distances.size(), (block + 1) * kBlockMatches);
            for (std::size_t at = block * kBlockMatches; at < end; ++at)
                bits += OffsetBits(distances[at], options[option]);
            return bits;
        },
        [&](std::size_t option) {
            return uint64_t{
                options[option] == STREAM_INITIAL_INDEX_BITS ? 0 : IndexCodeBits(options[option])};
        },
        [&](std::size_t option) { return uint64_t{IndexCodeBits(options[option])}; }};
    std::vector<std::size_t> chosen = CheapestSchedule(costs);
    std::vector<IndexSwitch> switches{{0, options[chosen.empty() ? 0 : chosen[0]]}};
    for (std::size_t block = 1; block < blocks; ++block)
        if (chosen[block] != chosen[block - 1])
            switches.push_back({block * kBlockMatches, options[chosen[block]]});
    return switches;
}

} // namespace

SpanList ResolveCopies(const SpanList& spans) {
    SpanList out;
    out.reserve(spans.size());
    uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
    for (const Span& span : spans) {
        // Validity does not depend on the index-bit count, so any count will do here.
        if (span.kind == SpanKind::Copy &&
            ChooseCopyCoding(span.length, span.distance, lastOffset, STREAM_INITIAL_INDEX_BITS)
                    .code == CopyCode::None) {
            AppendSpan(out, {SpanKind::Singles, span.length, 0});
            continue;
        }
        if (span.kind == SpanKind::Copy)
            lastOffset = span.distance;
        AppendSpan(out, span);
    }
    return out;
}

StreamPlan ChoosePlan(std::span<const uint8_t> input, const SpanList& spans) {
    std::vector<uint32_t> distances = NewOffsetDistances(spans);
    uint32_t indexBits = ChooseIndexBits(distances);
    return {ChooseLiteralWidths(input, spans), ScheduleIndexBits(distances, indexBits), indexBits};
}

uint32_t IndexCodeBits(uint32_t indexBits) {
    uint32_t valueBits = STREAM_INDEX_CODE_WIDTH_BASE + 1;
    while (indexBits >> valueBits != 0)
        ++valueBits;
    return kShortMatchBits + valueBits;
}

} // namespace encoder
