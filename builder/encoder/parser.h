#pragma once
// Splits an input into singles and copies, choosing at each position the code that saves the most
// bits against literals, after looking at the following positions as the level allows.
#include "builder/encoder/levels.h"
#include "builder/encoder/parse_types.h"
#include "builder/encoder/prefix_chain.h"
#include "builder/encoder/span.h"

#include <cstdint>
#include <span>

namespace encoder {

// Parses window from begin to its end; the bytes before begin are only searched for matches,
// through chains that cover the window from its start. Every copy in the result can be written
// with the last offset its predecessors leave; a parse from a begin above 0 assumes none. work,
// when given, receives what the search cost.
SpanList ParseInput(std::span<const std::uint8_t> window, std::uint32_t begin,
                    const LevelSettings& settings, const CostModel& model, const LazyChains& chains,
                    const ParseProgress& progress, SearchWork* work = nullptr);

} // namespace encoder
