#include "builder/encoder/prefix_chain.h"

#include "builder/encoder/byte_match.h"

namespace encoder {

PrefixChain::PrefixChain(std::span<const uint8_t> input, uint32_t prefixBytes)
    : previous_(input.size(), kNoPosition) {
    uint32_t hashBits = HashBitsFor(input.size());
    std::vector<uint32_t> head(std::size_t{1} << hashBits, kNoPosition);
    auto size = static_cast<uint32_t>(input.size());
    for (uint32_t pos = 0; pos + prefixBytes <= size; ++pos) {
        uint32_t hash = prefixBytes == kPrefix8Bytes ? Prefix8Hash(&input[pos], hashBits)
                                                     : Prefix4Hash(&input[pos], hashBits);
        previous_[pos] = head[hash];
        head[hash] = pos;
    }
}

LazyChains::LazyChains(std::span<const uint8_t> input, const ChainDepths& depths)
    : prefix4(input, kPrefix4Bytes) {
    if (depths.prefix8 != 0)
        prefix8.emplace(input, kPrefix8Bytes);
}

} // namespace encoder
