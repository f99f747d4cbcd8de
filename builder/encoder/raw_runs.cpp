#include "builder/encoder/raw_runs.h"

#include "builder/encoder/code_costs.h"

#include <algorithm>
#include <vector>

namespace encoder {

namespace {

// Costs are kept per byte in 1/256 bit, the unit in which a raw run costs kRawRunBits per byte.
constexpr std::int64_t kCostScale = STREAM_RAW_RUN_LENGTH;
// A stretch ends once the bytes after its best end have saved this much against raw runs.
constexpr std::int64_t kDropAfterBest = 64 * kCostScale;

struct ByteRange {
    std::uint32_t begin;
    std::uint32_t end;
};

// What each byte of the spans costs in the parse, from start.pos on; a copy's bits are shared
// among its bytes.
std::vector<std::uint32_t> ByteCosts(std::span<const std::uint8_t> input, SpanStart start,
                                     const SpanList& spans, const CostModel& model) {
    std::vector<std::uint32_t> costs;
    std::size_t bytes = 0;
    for (const Span& span : spans) {
        bytes += span.length;
    }
    costs.reserve(bytes);
    std::uint32_t pos = start.pos;
    std::uint32_t lastOffset = start.lastOffset;
    for (const Span& span : spans) {
        if (span.kind == SpanKind::Copy) {
            CopyCoding coding =
                ChooseCopyCoding(span.length, span.distance, lastOffset, model.indexBits);
            std::uint32_t share =
                static_cast<std::uint32_t>(coding.bits * kCostScale / span.length);
            costs.insert(costs.end(), span.length, share);
            lastOffset = span.distance;
            pos += span.length;
            continue;
        }
        for (std::uint32_t end = pos + span.length; pos < end; ++pos) {
            costs.push_back(static_cast<std::uint32_t>(
                SingleCodeBits(ChooseSingleCode(input, pos), model.literalWidth) * kCostScale));
        }
    }
    return costs;
}

// Stretches, each a whole number of raw runs, whose bytes cost more than their raw runs and the
// code that opens them. Each scan starts where the bytes begin to cost more than raw ones and
// ends at the best end it saw once the bytes after it have clearly paid off.
std::vector<ByteRange> FindRawStretches(const std::vector<std::uint32_t>& costs) {
    std::vector<ByteRange> stretches;
    auto size = static_cast<std::uint32_t>(costs.size());
    auto excess = [&costs](std::uint32_t pos) {
        return std::int64_t{costs[pos]} - std::int64_t{kRawRunBits};
    };
    std::uint32_t pos = 0;
    while (pos < size) {
        std::uint32_t begin = pos;
        std::uint32_t bestEnd = pos;
        std::int64_t sum = 0;
        std::int64_t best = 0;
        while (pos < size) {
            sum += excess(pos++);
            if (sum > best) {
                best = sum;
                bestEnd = pos;
            }
            if (sum <= 0 || sum < best - kDropAfterBest) {
                break;
            }
        }
        std::uint32_t end =
            begin + (bestEnd - begin) / STREAM_RAW_RUN_LENGTH * STREAM_RAW_RUN_LENGTH;
        std::int64_t saved = -std::int64_t{kRawCodeBits} * kCostScale;
        for (std::uint32_t at = begin; at < end; ++at) {
            saved += excess(at);
        }
        if (end > begin && saved > 0) {
            stretches.push_back({begin, end});
        }
    }
    return stretches;
}

// Appends length bytes of a cut span; a copy too short to be one any more becomes singles.
void AppendPiece(SpanList& out, const Span& span, std::uint32_t length) {
    if (span.kind == SpanKind::Copy && length >= kMinGammaValue) {
        AppendSpan(out, {SpanKind::Copy, length, span.distance});
    } else {
        AppendSpan(out, {SpanKind::Singles, length, 0});
    }
}

SpanList CutIntoStretches(const SpanList& spans, const std::vector<ByteRange>& stretches) {
    SpanList out;
    auto stretch = stretches.begin();
    std::uint32_t pos = 0;
    for (const Span& span : spans) {
        std::uint32_t spanEnd = pos + span.length;
        while (pos < spanEnd) {
            if (stretch != stretches.end() && stretch->begin <= pos) {
                std::uint32_t stop = std::min(spanEnd, stretch->end);
                AppendSpan(out, {SpanKind::Raw, stop - pos, 0});
                pos = stop;
                if (pos == stretch->end) {
                    ++stretch;
                }
                continue;
            }
            std::uint32_t stop =
                stretch != stretches.end() ? std::min(spanEnd, stretch->begin) : spanEnd;
            AppendPiece(out, span, stop - pos);
            pos = stop;
        }
    }
    return out;
}

} // namespace

SpanList PlaceRawRuns(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                      const CostModel& model) {
    if (input.size() < STREAM_RAW_RUN_LENGTH) {
        return spans;
    }
    std::vector<ByteRange> stretches = FindRawStretches(ByteCosts(input, start, spans, model));
    if (stretches.empty()) {
        return spans;
    }
    return CutIntoStretches(spans, stretches);
}

} // namespace encoder
