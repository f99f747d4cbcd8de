#include "builder/encoder/prefix_chain.h"

#include "builder/encoder/byte_match.h"

#include <algorithm>
#include <bit>

namespace encoder {

namespace {

// The ring that holds an input of size positions, within what a 32-bit mask can index.
std::uint32_t WholeRing(std::size_t size) {
    constexpr std::uint64_t kLargestRing = std::uint64_t{1} << 31;
    return static_cast<std::uint32_t>(
        std::min(std::bit_ceil(std::max<std::uint64_t>(1, size)), kLargestRing));
}

// How many positions ahead of the one added its bucket's head is asked for: the heads lie at
// random places in a table no cache holds, and adding a position takes little else.
constexpr std::uint32_t kHeadAhead = 16;

} // namespace

PrefixChain::PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes)
    : PrefixChain(input, prefixBytes, WholeRing(input.size()), 0) {
    AddUpTo(static_cast<std::uint32_t>(input.size()));
}

// A ring larger than the input holds all of it.
PrefixChain::PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes,
                         std::uint32_t ring, std::uint32_t first, const BlockIndex* blocks)
    : input_(input), prefixBytes_(prefixBytes), hashBits_(HashBitsFor(input.size())),
      mask_(std::min(ring, WholeRing(input.size())) - 1), ring_(mask_ + 1), first_(first),
      added_(first), floor_(first), blocks_(blocks), hasher_(input),
      head_(BucketCount(), kNoPosition), previous_(ring_), farLinks_(ring_, false) {}

void PrefixChain::AddUpTo(std::uint32_t end) {
    auto size = static_cast<std::uint32_t>(input_.size());
    for (; added_ < end && added_ + prefixBytes_ <= size; ++added_) {
        if (added_ + kHeadAhead + prefixBytes_ <= size) {
            __builtin_prefetch(&head_[BucketOf(&input_[added_ + kHeadAhead])], 1);
        }
        std::uint32_t& newest = head_[BucketOf(&input_[added_])];
        std::uint32_t far = FarLink(added_);
        previous_[added_ & mask_] = far != kNoPosition ? far : newest;
        farLinks_[added_ & mask_] = far != kNoPosition;
        newest = added_;
    }
    // Positions too near the end for a prefix have no chain.
    for (; added_ < end; ++added_) {
        previous_[added_ & mask_] = kNoPosition;
        farLinks_[added_ & mask_] = false;
    }
    floor_ = std::max(first_, end > ring_ ? end - ring_ : 0);
}

std::uint32_t PrefixChain::FarLink(std::uint32_t pos) {
    if (!blocks_ || input_.size() - pos < kBlockBytes) {
        return kNoPosition;
    }
    return blocks_->Find(pos, hasher_.At(pos));
}

LazyChains::LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths)
    : prefix4(input, kPrefix4Bytes) {
    if (depths.prefix8 != 0) {
        prefix8.emplace(input, kPrefix8Bytes);
    }
}

LazyChains::LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths,
                       std::uint32_t first, const BlockIndex* farBlocks, std::uint32_t farRing)
    : prefix4(input, kPrefix4Bytes, kLazyChainRing, first), blocks(farBlocks) {
    if (depths.prefix8 != 0) {
        prefix8.emplace(input, kPrefix8Bytes, std::max(kLazyChainRing, farRing), first);
    }
}

void LazyChains::AddUpTo(std::uint32_t end) {
    prefix4.AddUpTo(end);
    if (prefix8) {
        prefix8->AddUpTo(end);
    }
}

} // namespace encoder
