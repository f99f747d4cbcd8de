#pragma once
// Finds earlier occurrences of the bytes at a position anywhere before it: hash chains over
// 4-byte prefixes for long matches, and the last place of every 3-byte prefix and of every byte
// pair for the short matches, which only pay when they are near. Positions must be added in order
// before they are searched from.
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct Match {
    uint32_t distance;
    uint32_t length;
};

class MatchFinder {
  public:
    MatchFinder(std::span<const uint8_t> input, uint32_t chainDepth);

    // Adds every position before pos that is not added yet.
    void AddUpTo(uint32_t pos);

    // Matches of at least 4 bytes at pos, nearest first, each longer than the one before; the walk
    // ends after chainDepth candidates or at a match of niceLength bytes. Valid until the next
    // call.
    std::span<const Match> FindMatches(uint32_t pos, uint32_t niceLength);

    // Distance to the last earlier occurrence of the two bytes at pos, 0 if none.
    uint32_t NearestPairDistance(uint32_t pos) const;
    // Distance to the last earlier position whose 3-byte prefix hashes like the one at pos, 0 if
    // none; its bytes may differ.
    uint32_t NearestTripleDistance(uint32_t pos) const;

    // Number of bytes at pos equal to those distance (1..pos) bytes before, up to the input's end.
    uint32_t MatchLength(uint32_t pos, uint32_t distance) const;

  private:
    uint32_t ChainHash(uint32_t pos) const;
    uint32_t TripleHash(uint32_t pos) const;

    std::span<const uint8_t> input_;
    uint32_t chainDepth_;
    uint32_t hashShift_;
    uint32_t added_ = 0;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> previous_;
    std::vector<uint32_t> pairLast_;
    std::vector<uint32_t> tripleLast_;
    std::vector<Match> matches_;
};

} // namespace encoder
