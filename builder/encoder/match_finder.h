#pragma once
// Finds earlier occurrences of the bytes at a position anywhere before it: hash chains over
// 4-byte prefixes for the nearest long matches, optionally hash chains over 8-byte prefixes that
// reach much farther back for the same number of steps, and the last place of every 3-byte prefix
// and of every byte pair for the short matches, which only pay when they are near. The chains
// cover the whole input and are shared; positions must be added to the pair and triple tables in
// order before they are searched from. Where the chains cover a bounded history, an index of far
// blocks finds the long repeats beyond it.
#include "builder/encoder/block_index.h"
#include "builder/encoder/parse_types.h"
#include "builder/encoder/short_matches.h"

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

// How far the chains are walked from one position.
struct ChainDepths {
    std::uint32_t prefix4; // steps along the 4-byte chain
    std::uint32_t prefix8; // steps along the 8-byte chain after that; 0 keeps no such chain
};

struct LazyChains;

// Pairs and triples only pay when near, so their tables need no more history than this.
inline constexpr std::uint32_t kShortHistoryBytes = 1u << 16;

class MatchFinder : public ShortMatches {
  public:
    // chains cover input from its start and outlive the finder; the pair and triple tables start
    // at the position first.
    MatchFinder(std::span<const std::uint8_t> input, ChainDepths depths, const LazyChains& chains,
                std::uint32_t first = 0);

    // Adds every position before pos that is not added yet to the pair and triple tables.
    void AddUpTo(std::uint32_t pos);

    // Matches of at least 4 bytes at pos, nearest first, each longer than the one before; the walk
    // ends after the chain depths or at a match of niceLength bytes, and a far block is looked up
    // after it. Valid until the next call; cheapest when pos moves forward from call to call.
    std::span<const Match> FindMatches(std::uint32_t pos, std::uint32_t niceLength);

    // Distance to the last earlier occurrence of the two bytes at pos, 0 if none.
    std::uint32_t NearestPairDistance(std::uint32_t pos) const;
    // Distance to the last earlier position whose 3-byte prefix hashes like the one at pos, 0 if
    // none; its bytes may differ.
    std::uint32_t NearestTripleDistance(std::uint32_t pos) const;

  private:
    // State of one FindMatches walk.
    struct Walk {
        std::uint32_t pos;
        std::uint32_t limit; // bytes from pos to the input's end
        std::uint32_t niceLength;
        std::uint32_t longest;
    };

    // Walks the 4-byte chain; true when it stopped at its depth, with older candidates left
    // before reached, the last one it examined.
    bool WalkPrefix4(Walk& walk, std::uint32_t& reached);
    // Walks the 8-byte chain, examining only the candidates older than reached.
    void WalkPrefix8(Walk& walk, std::uint32_t reached);
    // Records the candidate's match if it is longer than the longest; true when the walk is done.
    bool Examine(Walk& walk, std::uint32_t candidate);
    // Looks for an earlier place of the bytes at pos through the far block of the next sample.
    void LookFar(Walk& walk);

    ChainDepths depths_;
    const LazyChains& chains_;
    std::uint32_t added_;
    SampleScanner samples_;
    std::uint32_t farSample_ = kNoPosition; // the last sample looked up, and where its block was
    std::uint32_t farPlace_ = kNoPosition;
    std::vector<Match> matches_;
};

} // namespace encoder
