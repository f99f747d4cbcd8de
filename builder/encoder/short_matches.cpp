#include "builder/encoder/short_matches.h"

#include <algorithm>

#include "builder/encoder/byte_match.h"

namespace encoder {

ShortMatches::ShortMatches(std::span<const uint8_t> input)
    : input_(input), pairLast_(kPairCount, kNoPosition),
      tripleLast_(std::size_t{1} << kTripleHashBits, kNoPosition) {}

uint32_t ShortMatches::MatchLength(uint32_t pos, uint32_t distance, uint32_t cap) {
    const uint8_t* here = &input_[pos];
    uint32_t length = EqualBytes(here, here - distance,
                                 std::min(cap, static_cast<uint32_t>(input_.size()) - pos));
    work_.matchedBytes += length;
    return length;
}

void ShortMatches::AddShort(uint32_t pos) {
    std::size_t left = input_.size() - pos;
    if (left >= kPairBytes)
        pairLast_[PairIndex(&input_[pos])] = pos;
    if (left >= kTripleBytes)
        tripleLast_[TripleHash(&input_[pos])] = pos;
}

uint32_t ShortMatches::LastPair(uint32_t pos) const {
    return input_.size() - pos >= kPairBytes ? pairLast_[PairIndex(&input_[pos])] : kNoPosition;
}

uint32_t ShortMatches::LastTriple(uint32_t pos) const {
    return input_.size() - pos >= kTripleBytes ? tripleLast_[TripleHash(&input_[pos])]
                                               : kNoPosition;
}

} // namespace encoder
