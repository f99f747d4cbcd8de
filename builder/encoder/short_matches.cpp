/*
 * Starts both tables with no position known, so lookups find only what was added.
 */
#include "builder/encoder/short_matches.h"

namespace encoder {

ShortMatches::ShortMatches(std::span<const std::uint8_t> input)
    : input_(input), pairLast_(kPairCount, kNoPosition),
      tripleLast_(std::size_t{1} << kTripleHashBits, kNoPosition) {}

} // namespace encoder
