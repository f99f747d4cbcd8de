#pragma once
// Earlier occurrences of short prefixes in an input: for each position, the one before it whose
// prefix of 4 or 8 bytes hashes alike. A chain covers a bounded history, held as a ring: positions
// are added in order, up to the end of the part of the input being parsed, and those more than
// its ring's size before that end drop out. Between additions it is only read, so the segments
// parsed on separate threads share it and all find matches as far back as its history reaches.
#include "builder/encoder/block_index.h"
#include "builder/encoder/byte_match.h"
#include "builder/encoder/huge_pages.h"
#include "builder/encoder/match_finder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace encoder {

// The ring of the lazy parses' chains, in positions: the 16 MiB parsed at once and at least as
// much history before them.
inline constexpr std::uint32_t kLazyChainRing = 1u << 25;

class PrefixChain {
  public:
    // prefixBytes is kPrefix4Bytes or kPrefix8Bytes. This one covers the whole input at once.
    PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes);
    // Covers the last ring positions (a power of two) added, from first on. blocks, when given,
    // links a position that begins a block found there to that block's far place, in place of its
    // nearer predecessors: the bytes it shares with it are many more than the prefix.
    PrefixChain(std::span<const std::uint8_t> input, std::uint32_t prefixBytes, std::uint32_t ring,
                std::uint32_t first, const BlockIndex* blocks = nullptr);

    // Adds the positions before end; those before end - ring are no longer reached. Far links go
    // to the blocks added to blocks so far.
    void AddUpTo(std::uint32_t end);

    // The last earlier position within the history whose prefix hashes like pos's, or the far one
    // that blocks linked it to, or kNoPosition; kNoPosition for a pos before the history.
    std::uint32_t Previous(std::uint32_t pos) const {
        if (pos < floor_) {
            return kNoPosition;
        }
        std::uint32_t previous = previous_[pos & mask_];
        // The far-link flags are another table no cache holds: they are read only for a link
        // that leaves the history, which only a far link may.
        if (previous == kNoPosition || previous >= floor_ || farLinks_[pos & mask_]) {
            return previous;
        }
        return kNoPosition;
    }

    // Asks for the memory Previous(pos) reads, for a walk that would otherwise wait on it.
    void PrefetchPrevious(std::uint32_t pos) const { __builtin_prefetch(&previous_[pos & mask_]); }

    // The positions whose prefixes hash alike form one chain, that of their bucket.
    std::size_t BucketCount() const { return std::size_t{1} << hashBits_; }
    std::uint32_t BucketOf(const std::uint8_t* prefix) const {
        return prefixBytes_ == kPrefix8Bytes ? Prefix8Hash(prefix, hashBits_)
                                             : Prefix4Hash(prefix, hashBits_);
    }

  private:
    // The far place of the block at pos in blocks, or kNoPosition.
    std::uint32_t FarLink(std::uint32_t pos);

    std::span<const std::uint8_t> input_;
    std::uint32_t prefixBytes_;
    std::uint32_t hashBits_;
    std::uint32_t mask_;
    std::uint32_t ring_;
    std::uint32_t first_;
    std::uint32_t added_;
    std::uint32_t floor_; // the oldest position still held
    const BlockIndex* blocks_;
    BlockHasher hasher_;
    HugePageVector<std::uint32_t> head_;
    // Per ring slot: written when its position is added, and read only for the positions added
    // and still held, so the slots of a ring larger than its input are never touched.
    HugePageVector<std::uint32_t> previous_;
    std::vector<bool, HugePageAllocator<bool>>
        farLinks_; // per ring slot: previous_ holds a far link
};

// The chains the lazy search of a level walks, and the index of far blocks it looks in besides.
struct LazyChains {
    // Chains over the whole input, without far blocks.
    LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths);
    // Chains of kLazyChainRing positions from first on; the 8-byte one holds farRing positions
    // where that is more.
    LazyChains(std::span<const std::uint8_t> input, const ChainDepths& depths, std::uint32_t first,
               const BlockIndex* farBlocks, std::uint32_t farRing = 0);

    void AddUpTo(std::uint32_t end);

    PrefixChain prefix4;
    std::optional<PrefixChain> prefix8; // only for depths that walk it
    const BlockIndex* blocks = nullptr;
};

} // namespace encoder
