#pragma once
// The part both match finders share: the last place of every byte pair and of every 3-byte prefix,
// for the short matches that only pay when near, and the measuring of a match's length.
#include "builder/encoder/byte_match.h"
#include "builder/encoder/parse_types.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

class ShortMatches {
  public:
    explicit ShortMatches(std::span<const std::uint8_t> input);

    // Number of bytes at pos equal to those distance (1..pos) bytes before, up to the input's end
    // or cap. Every search measures several matches per position: the calls stay inline.
    std::uint32_t MatchLength(std::uint32_t pos, std::uint32_t distance,
                              std::uint32_t cap = UINT32_MAX) {
        const std::uint8_t* here = &input_[pos];
        std::uint32_t length = EqualBytes(
            here, here - distance, std::min(cap, static_cast<std::uint32_t>(input_.size()) - pos));
        work_.matchedBytes += length;
        return length;
    }
    const SearchWork& Work() const { return work_; }

  protected:
    // Makes pos the last place of its pair and triple.
    void AddShort(std::uint32_t pos) {
        std::size_t left = input_.size() - pos;
        if (left >= kPairBytes) {
            pairLast_[PairIndex(&input_[pos])] = pos;
        }
        if (left >= kTripleBytes) {
            tripleLast_[TripleHash(&input_[pos])] = pos;
        }
    }
    // Asks for the table entries LastPair and LastTriple read at pos, which must have three bytes:
    // the tables are small, but a search pushes them out of the nearer caches.
    void PrefetchShort(std::uint32_t pos) const {
        __builtin_prefetch(&pairLast_[PairIndex(&input_[pos])]);
        __builtin_prefetch(&tripleLast_[TripleHash(&input_[pos])]);
    }
    // The last added position whose two bytes equal those at pos, or kNoPosition.
    std::uint32_t LastPair(std::uint32_t pos) const {
        return input_.size() - pos >= kPairBytes ? pairLast_[PairIndex(&input_[pos])] : kNoPosition;
    }
    // The last added position whose 3-byte prefix hashes like the one at pos, or kNoPosition; its
    // bytes may differ.
    std::uint32_t LastTriple(std::uint32_t pos) const {
        return input_.size() - pos >= kTripleBytes ? tripleLast_[TripleHash(&input_[pos])]
                                                   : kNoPosition;
    }

    std::span<const std::uint8_t> input_;
    SearchWork work_;

  private:
    std::vector<std::uint32_t> pairLast_;
    std::vector<std::uint32_t> tripleLast_;
};

} // namespace encoder
