#include "builder/encoder/match_finder.h"

#include "builder/encoder/byte_match.h"

namespace encoder {

namespace {

constexpr uint32_t kNone = kNoPosition;

void Link(std::vector<uint32_t>& previous, uint32_t& head, uint32_t pos) {
    previous[pos] = head;
    head = pos;
}

} // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> input, ChainDepths depths)
    : input_(input), depths_(depths),
      hashBits_(HashBitsFor(input.size())), prefix4_{std::vector<uint32_t>(
                                                         std::size_t{1} << hashBits_, kNone),
                                                     std::vector<uint32_t>(input.size(), kNone)},
      pairLast_(kPairCount, kNone), tripleLast_(std::size_t{1} << kTripleHashBits, kNone) {
    if (depths.prefix8 != 0)
        prefix8_ = {std::vector<uint32_t>(std::size_t{1} << hashBits_, kNone),
                    std::vector<uint32_t>(input.size(), kNone)};
}

uint32_t MatchFinder::Prefix4Hash(uint32_t pos) const {
    return encoder::Prefix4Hash(&input_[pos], hashBits_);
}

uint32_t MatchFinder::Prefix8Hash(uint32_t pos) const {
    return encoder::Prefix8Hash(&input_[pos], hashBits_);
}

uint32_t MatchFinder::TripleHash(uint32_t pos) const {
    return encoder::TripleHash(&input_[pos]);
}

void MatchFinder::AddUpTo(uint32_t pos) {
    auto size = static_cast<uint32_t>(input_.size());
    bool prefix8 = depths_.prefix8 != 0;
    for (; added_ < pos; ++added_) {
        uint32_t left = size - added_;
        if (left >= kPairBytes)
            pairLast_[PairIndex(&input_[added_])] = added_;
        if (left >= kTripleBytes)
            tripleLast_[TripleHash(added_)] = added_;
        if (left >= kPrefix4Bytes)
            Link(prefix4_.previous, prefix4_.head[Prefix4Hash(added_)], added_);
        if (prefix8 && left >= kPrefix8Bytes)
            Link(prefix8_.previous, prefix8_.head[Prefix8Hash(added_)], added_);
    }
}

inline bool MatchFinder::Examine(Walk& walk, uint32_t candidate) {
    // A farther match that is no longer than the best so far costs more; skip it cheaply.
    if (input_[candidate + walk.longest] != input_[walk.pos + walk.longest])
        return false;
    uint32_t length = MatchLength(walk.pos, walk.pos - candidate);
    if (length <= walk.longest)
        return false;
    walk.longest = length;
    matches_.push_back({walk.pos - candidate, length});
    return length >= walk.niceLength || length == walk.limit;
}

// The 4-byte chain finds the nearest matches, short ones included. Far back, only long matches
// pay for their offset, and those the 8-byte chain reaches in far fewer steps: the positions on
// it share eight bytes with pos rather than four.
std::span<const Match> MatchFinder::FindMatches(uint32_t pos, uint32_t niceLength) {
    matches_.clear();
    uint32_t limit = static_cast<uint32_t>(input_.size()) - pos;
    if (limit < kPrefix4Bytes)
        return matches_;
    Walk walk{pos, limit, niceLength, kPrefix4Bytes - 1};
    uint32_t reached = pos;
    if (WalkPrefix4(walk, reached) && depths_.prefix8 != 0 && limit >= kPrefix8Bytes)
        WalkPrefix8(walk, reached);
    return matches_;
}

bool MatchFinder::WalkPrefix4(Walk& walk, uint32_t& reached) {
    uint32_t candidate = prefix4_.head[Prefix4Hash(walk.pos)];
    for (uint32_t step = 0; step < depths_.prefix4; ++step) {
        if (candidate == kNone)
            return false;
        ++work_.chainSteps;
        if (Examine(walk, candidate))
            return false;
        reached = candidate;
        candidate = prefix4_.previous[candidate];
    }
    return candidate != kNone;
}

// The newer part of the 8-byte chain lies within the 4-byte walk's reach, so its steps cost a
// load each and no comparison.
void MatchFinder::WalkPrefix8(Walk& walk, uint32_t reached) {
    uint32_t candidate = prefix8_.head[Prefix8Hash(walk.pos)];
    for (uint32_t step = 0; candidate != kNone && step < depths_.prefix8; ++step) {
        ++work_.chainSteps;
        if (candidate < reached && Examine(walk, candidate))
            return;
        candidate = prefix8_.previous[candidate];
    }
}

uint32_t MatchFinder::NearestPairDistance(uint32_t pos) const {
    if (input_.size() - pos < kPairBytes)
        return 0;
    uint32_t last = pairLast_[PairIndex(&input_[pos])];
    return last == kNone ? 0 : pos - last;
}

uint32_t MatchFinder::NearestTripleDistance(uint32_t pos) const {
    if (input_.size() - pos < kTripleBytes)
        return 0;
    uint32_t last = tripleLast_[TripleHash(pos)];
    return last == kNone ? 0 : pos - last;
}

uint32_t MatchFinder::MatchLength(uint32_t pos, uint32_t distance) {
    const uint8_t* here = &input_[pos];
    uint32_t length = EqualBytes(here, here - distance, static_cast<uint32_t>(input_.size()) - pos);
    work_.matchedBytes += length;
    return length;
}

} // namespace encoder
