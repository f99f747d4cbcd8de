#pragma once
// Writes the codes of a stream: the settings of its plan, its spans, and the end code.
#include "builder/encoder/bit_writer.h"
#include "builder/encoder/encoder.h"
#include "builder/encoder/span.h"
#include "builder/encoder/stream_plan.h"

#include <cstdint>
#include <span>

namespace encoder {

// The spans must be resolved (ResolveCopies); stats counts every code written.
void WriteCodes(BitWriter& bits, std::span<const std::uint8_t> input, const SpanList& spans,
                const StreamPlan& plan, TokenStats& stats);

} // namespace encoder
