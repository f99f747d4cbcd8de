#include "builder/encoder/encoder.h"

#include "builder/bytes/byte_fields.h"
#include "builder/encoder/bit_writer.h"
#include "builder/encoder/block_index.h"
#include "builder/encoder/byte_match.h"
#include "builder/encoder/code_costs.h"
#include "builder/encoder/code_writer.h"
#include "builder/encoder/levels.h"
#include "builder/encoder/optimal_parser.h"
#include "builder/encoder/parse_run.h"
#include "builder/encoder/parser.h"
#include "builder/encoder/prefix_chain.h"
#include "builder/encoder/raw_runs.h"
#include "builder/encoder/segments.h"
#include "builder/encoder/stream_plan.h"
#include "pack/format.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace encoder {

namespace {

// The input is parsed, planned and written a part at a time, so that the spans, their costs and
// their plan are held for one part only. A part holds as many segments as threads are worth
// running at once; where its parts lie depends on the input's size alone.
constexpr std::uint32_t kLazyPartBytes = 16 * kSegmentBytes;
constexpr std::uint32_t kTreePartBytes = 6 * kTreeSegmentBytes;
// The far chain of the optimal parse holds a part and as much history before it.
constexpr std::uint32_t kFarChainRing = 1u << 26;
static_assert(kLazyChainRing >= 2 * kLazyPartBytes && kFarChainRing >= 2 * kTreePartBytes);
// Only segments that begin past the tree's history reach back beyond their tree: all but the
// first.
static_assert(kTreeSegmentBytes >= kTreeHistoryBytes);

struct Encoding {
    SpanList spans;
    StreamPlan plan;
};

// The model a parse prices its codes with. The settings are chosen again for the final spans. Where
// the literal width changes within the part, the parse prices 8-bit literals, so that no byte
// looks unwritable.
CostModel ModelOf(const StreamPlan& plan) {
    LiteralSetting literals = plan.literals.size() == 1 ? plan.literals.front().setting
                                                        : LiteralSetting{kWideLiteralBits, 0};
    return {literals.width, plan.indexBits, literals.base};
}

// The spans as the stream can write them, from start on.
SpanList Written(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                 const CostModel& model) {
    return ResolveCopies(PlaceRawRuns(input, start, spans, model), start.lastOffset);
}

Encoding Finish(std::span<const std::uint8_t> input, SpanStart start, const SpanList& spans,
                const CostModel& model) {
    Encoding encoding;
    encoding.spans = Written(input, start, spans, model);
    encoding.plan = ChoosePlan(input, start, encoding.spans);
    return encoding;
}

// The match structures of a level, moved along the input part by part: chains over a bounded
// history, and the far blocks of the input before the part.
class Search {
  public:
    Search(std::span<const std::uint8_t> input, const LevelSettings& settings)
        : input_(input), settings_(settings),
          partBytes_(settings.treeDepth == 0 ? kLazyPartBytes : kTreePartBytes) {
        if (input.size() > partBytes_) {
            blocks_.emplace(input);
        }
        const BlockIndex* blocks = blocks_ ? &*blocks_ : nullptr;
        if (settings.treeDepth == 0) {
            chains_.emplace(input, settings.chainDepths, 0, blocks, settings.farRing);
        } else if (input.size() > kTreeSegmentBytes) {
            far_.emplace(input, kPrefix8Bytes, kFarChainRing, 0, blocks);
        }
    }

    std::vector<Segment> Parts() const {
        auto size = static_cast<std::uint32_t>(input_.size());
        std::vector<Segment> parts = SplitIntoSegments({0, size}, partBytes_);
        if (parts.empty()) {
            parts.push_back({0, 0});
        }
        return parts;
    }

    void Ready(Segment part) {
        if (blocks_) {
            blocks_->AddUpTo(part.begin);
        }
        if (chains_) {
            chains_->AddUpTo(part.end);
        }
        if (far_) {
            far_->AddUpTo(part.end);
        }
    }

    SpanList Parse(Segment part, const CostModel& model, unsigned threads,
                   const ParseProgress& progress) const {
        if (settings_.treeDepth == 0) {
            auto parse = [&](std::span<const std::uint8_t> window, std::uint32_t begin,
                             const ParseProgress& report) {
                return ParseInput(window, begin, settings_, model, *chains_, report);
            };
            return ParseSegments(input_, part, kSegmentBytes, parse, threads, progress);
        }
        const PrefixChain* far = far_ ? &*far_ : nullptr;
        auto parse = [&](std::span<const std::uint8_t> window, std::uint32_t begin,
                         const ParseProgress& report) {
            return ParseOptimally(window, begin, settings_, model, far, report);
        };
        return ParseSegments(input_, part, kTreeSegmentBytes, parse, threads, progress);
    }

  private:
    std::span<const std::uint8_t> input_;
    LevelSettings settings_;
    std::uint32_t partBytes_;
    std::optional<BlockIndex> blocks_;
    std::optional<LazyChains> chains_;
    std::optional<PrefixChain> far_;
};

// Whether 7-bit literals from base can write every byte of bytes that may become a literal: all
// but zero bytes, which have a code of their own.
bool NarrowLiteralsFit(std::span<const std::uint8_t> bytes, std::uint8_t base) {
    return std::ranges::all_of(bytes, [base](std::uint8_t byte) {
        return byte == 0 || static_cast<std::uint8_t>(byte - base) < kNarrowLiteralRange;
    });
}

// Of the segments of a part, every this many, from the first, are parsed to choose the model.
constexpr std::uint32_t kModelSampleStride = 4;

// The lazy parses price literals as 8-bit ones and offsets with the initial index bits. The
// optimal parse prices with the settings that the fastest level's parse of the same part calls
// for, since the cheapest path depends on them; pricing with those of its own parse gains next to
// nothing. The settings follow from how the literals and offsets are spread, which a sample of
// the part's segments shows nearly as well as all of them, at a fraction of the parse.
CostModel ModelFor(std::span<const std::uint8_t> input, Segment part, SpanStart start,
                   const LevelSettings& settings, unsigned threads) {
    CostModel model{kWideLiteralBits, STREAM_INITIAL_INDEX_BITS};
    if (settings.treeDepth == 0) {
        return model;
    }
    LevelSettings rough = SettingsForLevel(kMinLevel);
    LazyChains chains(input, rough.chainDepths, part.begin, nullptr);
    chains.AddUpTo(part.end);
    // An empty part is parsed too, as one empty segment.
    std::vector<PlanInputs> samples(
        std::max<std::size_t>(1, SplitIntoSegments(part, kSegmentBytes).size()));
    auto parse = [&](std::span<const std::uint8_t> window, std::uint32_t begin,
                     const ParseProgress& report) {
        std::uint32_t segment = (begin - part.begin) / kSegmentBytes;
        if (segment % kModelSampleStride == 0) {
            SpanStart from =
                begin == part.begin ? start : SpanStart{begin, StartingLastOffset(begin)};
            SpanList spans = ParseInput(window, begin, rough, model, chains, report);
            GatherPlanInputs(input, from, Written(input, from, spans, model), samples[segment]);
        }
        return SpanList{};
    };
    ParseSegments(input, part, kSegmentBytes, parse, threads, {});
    PlanInputs sampled;
    for (const PlanInputs& sample : samples) {
        sampled.literals.insert(sampled.literals.end(), sample.literals.begin(),
                                sample.literals.end());
        sampled.distances.insert(sampled.distances.end(), sample.distances.begin(),
                                 sample.distances.end());
    }
    CostModel chosen = ModelOf(ChoosePlan(sampled));
    // A byte of a segment left out that 7-bit literals cannot write would be priced as unwritable.
    if (chosen.literalWidth == kNarrowLiteralBits &&
        !NarrowLiteralsFit(input.subspan(part.begin, part.end - part.begin), chosen.literalBase)) {
        chosen = {kWideLiteralBits, chosen.indexBits};
    }
    return chosen;
}

void AppendHeader(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input) {
    auto size = static_cast<std::uint32_t>(input.size());
    bytes::AppendLe16(out, STREAM_SIGNATURE);
    bytes::AppendLe32(out, size);
    bytes::AppendLe32(out, StreamChecksum(input.data(), size));
}

} // namespace

void AppendStream(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input,
                  const EncoderOptions& options, TokenStats* stats) {
    if (input.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("input of " + std::to_string(input.size()) +
                                " bytes exceeds the 32-bit sizes of the stream format");
    }
    LevelSettings settings = SettingsForLevel(options.level);
    AppendHeader(out, input);
    BitWriter bits(out);
    TokenStats counted;
    StreamCodes codes(bits, input, counted);
    Search search(input, settings);
    for (Segment part : search.Parts()) {
        search.Ready(part);
        CostModel model = ModelFor(input, part, codes.Next(), settings, options.threads);
        auto report = [&](std::uint32_t parsed) {
            if (options.progress) {
                options.progress(part.begin + parsed, input.size());
            }
        };
        Encoding encoding =
            Finish(input, codes.Next(), search.Parse(part, model, options.threads, report), model);
        codes.Write(encoding.spans, encoding.plan);
    }
    codes.End();
    bits.Flush();
    if (stats) {
        *stats = counted;
    }
    if (options.progress) {
        options.progress(input.size(), input.size());
    }
}

std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> input,
                                       const EncoderOptions& options, TokenStats* stats) {
    std::vector<std::uint8_t> out;
    AppendStream(out, input, options, stats);
    return out;
}

} // namespace encoder
