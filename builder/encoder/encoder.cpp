#include "builder/encoder/encoder.h"

#include "builder/bytes/byte_fields.h"
#include "builder/encoder/bit_writer.h"
#include "builder/encoder/byte_match.h"
#include "builder/encoder/code_costs.h"
#include "builder/encoder/code_writer.h"
#include "builder/encoder/levels.h"
#include "builder/encoder/optimal_parser.h"
#include "builder/encoder/parser.h"
#include "builder/encoder/prefix_chain.h"
#include "builder/encoder/raw_runs.h"
#include "builder/encoder/segments.h"
#include "builder/encoder/stream_plan.h"
#include "pack/format.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace encoder {

namespace {

struct Encoding {
    SpanList spans;
    StreamPlan plan;
};

// The model a parse prices its codes with. The settings are chosen again for the final spans. Where
// the literal width changes within the stream, the parse prices 8-bit literals, so that no byte
// looks unwritable.
CostModel ModelOf(const StreamPlan& plan) {
    LiteralSetting literals = plan.literals.size() == 1 ? plan.literals.front().setting
                                                        : LiteralSetting{kWideLiteralBits, 0};
    return {literals.width, plan.indexBits, literals.base};
}

SpanList ParseWith(std::span<const std::uint8_t> input, const LevelSettings& settings,
                   const CostModel& model, unsigned threads, const ParseProgress& progress) {
    if (settings.treeDepth == 0) {
        LazyChains chains(input, settings.chainDepths);
        auto parse = [&](std::span<const std::uint8_t> window, std::uint32_t begin,
                         const ParseProgress& report) {
            return ParseInput(window, begin, settings, model, chains, report);
        };
        return ParseSegments(input, kSegmentBytes, parse, threads, progress);
    }
    // Only segments that begin past the tree's history reach back beyond their tree: all but the
    // first.
    static_assert(kTreeSegmentBytes >= kTreeHistoryBytes);
    std::optional<PrefixChain> far;
    if (input.size() > kTreeSegmentBytes) {
        far.emplace(input, kPrefix8Bytes);
    }
    auto parse = [&](std::span<const std::uint8_t> window, std::uint32_t begin,
                     const ParseProgress& report) {
        return ParseOptimally(window, begin, settings, model, far ? &*far : nullptr, report);
    };
    return ParseSegments(input, kTreeSegmentBytes, parse, threads, progress);
}

Encoding Finish(std::span<const std::uint8_t> input, const SpanList& spans,
                const CostModel& model) {
    Encoding encoding;
    encoding.spans = ResolveCopies(PlaceRawRuns(input, spans, model));
    encoding.plan = ChoosePlan(input, encoding.spans);
    return encoding;
}

// The lazy parses price literals as 8-bit ones and offsets with the initial index bits. The
// optimal parse prices with the settings that the fastest level's parse calls for, since the
// cheapest path depends on them; pricing with those of its own parse gains next to nothing.
Encoding Plan(std::span<const std::uint8_t> input, const LevelSettings& settings,
              const EncoderOptions& options) {
    auto report = [&](std::uint32_t parsed) {
        if (options.progress) {
            options.progress(parsed, input.size());
        }
    };
    CostModel model{kWideLiteralBits, STREAM_INITIAL_INDEX_BITS};
    if (settings.treeDepth != 0) {
        SpanList rough = ParseWith(input, SettingsForLevel(kMinLevel), model, options.threads, {});
        model = ModelOf(Finish(input, rough, model).plan);
    }
    return Finish(input, ParseWith(input, settings, model, options.threads, report), model);
}

void AppendHeader(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> input) {
    auto size = static_cast<std::uint32_t>(input.size());
    bytes::AppendLe16(out, STREAM_SIGNATURE);
    bytes::AppendLe32(out, size);
    bytes::AppendLe32(out, StreamChecksum(input.data(), size));
}

} // namespace

std::vector<std::uint8_t> EncodeStream(std::span<const std::uint8_t> input,
                                       const EncoderOptions& options, TokenStats* stats) {
    if (input.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("input of " + std::to_string(input.size()) +
                                " bytes exceeds the 32-bit sizes of the stream format");
    }
    LevelSettings settings = SettingsForLevel(options.level);
    Encoding encoding = Plan(input, settings, options);
    std::vector<std::uint8_t> out;
    AppendHeader(out, input);
    BitWriter bits(out);
    TokenStats counted;
    WriteCodes(bits, input, encoding.spans, encoding.plan, counted);
    bits.Flush();
    if (stats) {
        *stats = counted;
    }
    if (options.progress) {
        options.progress(input.size(), input.size());
    }
    return out;
}

} // namespace encoder
