#include "builder/encoder/short_matches.h"

#include "builder/encoder/byte_match.h"

#include <algorithm>

namespace encoder {

ShortMatches::ShortMatches(std::span<const std::uint8_t> input)
    : input_(input), pairLast_(kPairCount, kNoPosition),
      tripleLast_(std::size_t{1} << kTripleHashBits, kNoPosition) {}

std::uint32_t ShortMatches::MatchLength(std::uint32_t pos, std::uint32_t distance,
                                        std::uint32_t cap) {
    const std::uint8_t* here = &input_[pos];
    std::uint32_t length = EqualBytes(
        here, here - distance, std::min(cap, static_cast<std::uint32_t>(input_.size()) - pos));
    work_.matchedBytes += length;
    return length;
}

void ShortMatches::AddShort(std::uint32_t pos) {
    std::size_t left = input_.size() - pos;
    if (left >= kPairBytes) {
        pairLast_[PairIndex(&input_[pos])] = pos;
    }
    if (left >= kTripleBytes) {
        tripleLast_[TripleHash(&input_[pos])] = pos;
    }
}

std::uint32_t ShortMatches::LastPair(std::uint32_t pos) const {
    return input_.size() - pos >= kPairBytes ? pairLast_[PairIndex(&input_[pos])] : kNoPosition;
}

std::uint32_t ShortMatches::LastTriple(std::uint32_t pos) const {
    return input_.size() - pos >= kTripleBytes ? tripleLast_[TripleHash(&input_[pos])]
                                               : kNoPosition;
}

} // namespace encoder
