/*
 * Compresses an input into one stream: a header with signature, size and checksum, then the codes.
 * Planning comes first and settles the spans and the settings for the whole input; only then does
 * the writer run over them. The header is appended before the bit writer starts, because both
 * write to the same vector.
 */
#include <limits>
#include <stdexcept>
#include <string>

#include "builder/encoder/bit_writer.h"
#include "builder/encoder/code_costs.h"
#include "builder/encoder/code_writer.h"
#include "builder/encoder/encoder.h"
#include "builder/encoder/levels.h"
#include "builder/encoder/little_endian.h"
#include "builder/encoder/parser.h"
#include "builder/encoder/raw_runs.h"
#include "builder/encoder/stream_plan.h"
#include "pack/format.h"

namespace encoder {

namespace {

struct Encoding {
    SpanList spans;
    StreamPlan plan;
};

// The parse prices literals as 8-bit ones and offsets with the initial index bits; the plan then
// settles both for the spans it found.
Encoding Plan(std::span<const uint8_t> input, const LevelSettings& settings,
              const ProgressCallback& progress) {
    auto report = [&](uint32_t parsed) {
        if (progress)
            progress(parsed, input.size());
    };
    CostModel model{kWideLiteralBits, STREAM_INITIAL_INDEX_BITS};
    SpanList spans = ParseInput(input, settings, model, report);
    Encoding encoding;
    // Raw runs are placed before copies are resolved, since a changed span list can change which
    // last offset a later copy follows.
    encoding.spans = ResolveCopies(PlaceRawRuns(input, spans, model));
    encoding.plan = ChoosePlan(input, encoding.spans);
    return encoding;
}

void AppendHeader(std::vector<uint8_t>& out, std::span<const uint8_t> input) {
    auto size = static_cast<uint32_t>(input.size());
    AppendLe16(out, STREAM_SIGNATURE);
    AppendLe32(out, size);
    AppendLe32(out, StreamChecksum(input.data(), size));
}

} // namespace

std::vector<uint8_t> EncodeStream(std::span<const uint8_t> input, const EncoderOptions& options,
                                  TokenStats* stats) {
    // Positions and span lengths are 32-bit, so a larger size must be refused before the header
    // narrows it.
    if (input.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("input of " + std::to_string(input.size()) +
                                " bytes exceeds the 32-bit sizes of the stream format");
    LevelSettings settings = SettingsForLevel(options.level);
    Encoding encoding = Plan(input, settings, options.progress);
    std::vector<uint8_t> out;
    AppendHeader(out, input);
    BitWriter bits(out);
    // Counted locally, so the caller's stats stay untouched when an exception ends the encoding.
    TokenStats counted;
    WriteCodes(bits, input, encoding.spans, encoding.plan, counted);
    bits.Flush();
    if (stats)
        *stats = counted;
    if (options.progress)
        options.progress(input.size(), input.size());
    return out;
}

} // namespace encoder
