#include "builder/encoder/match_finder.h"

#include "builder/encoder/byte_match.h"
#include "builder/encoder/prefix_chain.h"

namespace encoder {

MatchFinder::MatchFinder(std::span<const std::uint8_t> input, ChainDepths depths,
                         const LazyChains& chains, std::uint32_t first)
    : ShortMatches(input), depths_(depths), chains_(chains), added_(first), samples_(input) {}

void MatchFinder::AddUpTo(std::uint32_t pos) {
    for (; added_ < pos; ++added_) {
        AddShort(added_);
    }
}

inline bool MatchFinder::Examine(Walk& walk, std::uint32_t candidate) {
    // A farther match that is no longer than the best so far costs more; skip it cheaply.
    if (input_[candidate + walk.longest] != input_[walk.pos + walk.longest]) {
        return false;
    }
    std::uint32_t length = MatchLength(walk.pos, walk.pos - candidate);
    if (length <= walk.longest) {
        return false;
    }
    walk.longest = length;
    matches_.push_back({walk.pos - candidate, length});
    return length >= walk.niceLength || length == walk.limit;
}

// The 4-byte chain finds the nearest matches, short ones included. Far back, only long matches
// pay for their offset, and those the 8-byte chain reaches in far fewer steps: the positions on
// it share eight bytes with pos rather than four.
std::span<const Match> MatchFinder::FindMatches(std::uint32_t pos, std::uint32_t niceLength) {
    matches_.clear();
    std::uint32_t limit = static_cast<std::uint32_t>(input_.size()) - pos;
    if (limit < kPrefix4Bytes) {
        return matches_;
    }
    Walk walk{pos, limit, niceLength, kPrefix4Bytes - 1};
    std::uint32_t reached = pos;
    if (WalkPrefix4(walk, reached) && depths_.prefix8 != 0 && limit >= kPrefix8Bytes) {
        WalkPrefix8(walk, reached);
    }
    if (chains_.blocks && walk.longest < niceLength && walk.longest < limit) {
        LookFar(walk);
    }
    return matches_;
}

// Only one position in 16 begins a sampled block, so a far repeat is found from up to a block
// before its first sample, where the bytes up to that sample agree at the sample's distance: the
// repeat is taken from its start rather than after a run of singles. The matches stay nearest
// first: a far place nearer than the chains' last match is one they have already measured, or
// passed for a nearer one.
void MatchFinder::LookFar(Walk& walk) {
    SampleScanner::Sample sample = samples_.Next(walk.pos, kBlockBytes);
    if (sample.pos == kNoPosition) {
        return;
    }
    if (sample.pos != farSample_) {
        farSample_ = sample.pos;
        farPlace_ = chains_.blocks->Find(sample.pos, sample.hash);
    }
    if (farPlace_ == kNoPosition) {
        return;
    }
    std::uint32_t distance = sample.pos - farPlace_;
    if (distance > walk.pos || (!matches_.empty() && distance <= matches_.back().distance)) {
        return;
    }
    std::uint32_t candidate = walk.pos - distance;
    std::uint32_t lead = sample.pos - walk.pos;
    if (EqualBytes(&input_[walk.pos], &input_[candidate], lead) == lead) {
        Examine(walk, candidate);
    }
}

bool MatchFinder::WalkPrefix4(Walk& walk, std::uint32_t& reached) {
    std::uint32_t candidate = chains_.prefix4.Previous(walk.pos);
    for (std::uint32_t step = 0; step < depths_.prefix4; ++step) {
        if (candidate == kNoPosition) {
            return false;
        }
        ++work_.chainSteps;
        chains_.prefix4.PrefetchPrevious(candidate);
        if (Examine(walk, candidate)) {
            return false;
        }
        reached = candidate;
        candidate = chains_.prefix4.Previous(candidate);
    }
    return candidate != kNoPosition;
}

// The newer part of the 8-byte chain lies within the 4-byte walk's reach, so its steps cost a
// load each and no comparison.
void MatchFinder::WalkPrefix8(Walk& walk, std::uint32_t reached) {
    const PrefixChain& chain = *chains_.prefix8;
    std::uint32_t candidate = chain.Previous(walk.pos);
    for (std::uint32_t step = 0; candidate != kNoPosition && step < depths_.prefix8; ++step) {
        ++work_.chainSteps;
        if (candidate < reached) {
            chain.PrefetchPrevious(candidate);
            if (Examine(walk, candidate)) {
                return;
            }
        }
        candidate = chain.Previous(candidate);
    }
}

std::uint32_t MatchFinder::NearestPairDistance(std::uint32_t pos) const {
    std::uint32_t last = LastPair(pos);
    return last == kNoPosition ? 0 : pos - last;
}

std::uint32_t MatchFinder::NearestTripleDistance(std::uint32_t pos) const {
    std::uint32_t last = LastTriple(pos);
    return last == kNoPosition ? 0 : pos - last;
}

} // namespace encoder
