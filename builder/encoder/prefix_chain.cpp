#include "builder/encoder/prefix_chain.h"

#include "builder/encoder/byte_match.h"

namespace encoder {

PrefixChain::PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes)
    : prefixBytes_(prefixBytes), hashBits_(HashBitsFor(input.size())),
      previous_(input.size(), kNoPosition) {
    std::vector<std::uint32_t> head(BucketCount(), kNoPosition);
    auto size = static_cast<std::uint32_t>(input.size());
    for (std::uint32_t pos = 0; pos + prefixBytes <= size; ++pos) {
        std::uint32_t& newest = head[BucketOf(&input[pos])];
        previous_[pos] = newest;
        newest = pos;
    }
}

std::uint32_t PrefixChain::BucketOf(const std::uint8_t* prefix) const {
    return prefixBytes_ == kPrefix8Bytes ? Prefix8Hash(prefix, hashBits_)
                                         : Prefix4Hash(prefix, hashBits_);
}

LazyChains::LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths)
    : prefix4(input, kPrefix4Bytes) {
    if (depths.prefix8 != 0) {
        prefix8.emplace(input, kPrefix8Bytes);
    }
}

} // namespace encoder
