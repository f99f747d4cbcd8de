#pragma once
// Splits an input into singles and copies by the cheapest path through it: every position's
// matches of every useful length are priced with the stream's exact code costs, the last offset
// each path leaves included, and the parse is the path of the fewest bits.
#include "builder/encoder/levels.h"
#include "builder/encoder/parse_types.h"
#include "builder/encoder/prefix_chain.h"
#include "builder/encoder/span.h"

#include <cstdint>
#include <span>

namespace encoder {

// Bytes parsed per segment. Every segment first fills its tree with the history before it, so
// segments longer than the lazy parses' keep that work small beside the parse.
inline constexpr std::uint32_t kTreeSegmentBytes = 4u << 20;
// The history the binary tree holds before the bytes it parses. Matches from farther back come
// from the far chain.
inline constexpr std::uint32_t kTreeHistoryBytes = 1u << 20;

// Parses window from begin to its end; the bytes before begin are only searched for matches, the
// last kTreeHistoryBytes of them by the tree and the others through far, when given, which must
// cover the window from its start. A parse from a begin above 0 assumes no last offset, so every
// copy in it can be written whatever the parse before it left. work, when given, receives what
// the search cost.
SpanList ParseOptimally(std::span<const std::uint8_t> window, std::uint32_t begin,
                        const LevelSettings& settings, const CostModel& model,
                        const PrefixChain* far, const ParseProgress& progress,
                        SearchWork* work = nullptr);

} // namespace encoder
