#pragma once
// Earlier occurrences of short prefixes anywhere in an input: for each position, the one before it
// whose prefix of 4 or 8 bytes hashes alike. Built once for the whole input and only read
// afterwards, so the segments parsed on separate threads share it and find matches as far back as
// the input reaches.
#include "builder/encoder/match_finder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace encoder {

class PrefixChain {
  public:
    // prefixBytes is kPrefix4Bytes or kPrefix8Bytes.
    PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes);

    // The last earlier position whose prefix hashes like pos's, or kNoPosition.
    std::uint32_t Previous(std::uint32_t pos) const { return previous_[pos]; }

    // The positions whose prefixes hash alike form one chain, that of their bucket.
    std::size_t BucketCount() const { return std::size_t{1} << hashBits_; }
    std::uint32_t BucketOf(const std::uint8_t* prefix) const;

  private:
    std::uint32_t prefixBytes_;
    std::uint32_t hashBits_;
    std::vector<std::uint32_t> previous_;
};

// The chains the lazy search of a level walks.
struct LazyChains {
    LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths);

    PrefixChain prefix4;
    std::optional<PrefixChain> prefix8; // only for depths that walk it
};

} // namespace encoder
