/*
 * Links each position to the latest earlier one with the same 8-byte prefix hash.
 */
#include "builder/encoder/far_chain.h"

#include "builder/encoder/byte_match.h"

namespace encoder {

FarChain::FarChain(std::span<const uint8_t> input) : previous_(input.size(), kNoPosition) {
    uint32_t hashBits = HashBitsFor(input.size());
    std::vector<uint32_t> head(std::size_t{1} << hashBits, kNoPosition);
    auto size = static_cast<uint32_t>(input.size());
    // The last seven positions lack a full prefix and keep kNoPosition.
    for (uint32_t pos = 0; pos + kPrefix8Bytes <= size; ++pos) {
        uint32_t hash = Prefix8Hash(&input[pos], hashBits);
        previous_[pos] = head[hash];
        head[hash] = pos;
    }
}

} // namespace encoder
