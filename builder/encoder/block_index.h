#pragma once
// Finds long repeats anywhere before a position, however far back, at a small cost per input
// byte: blocks of kBlockBytes are sampled where a hash of their bytes falls in a rare range, so the
// same bytes are sampled wherever they stand, and each sample keeps the latest place of its hash.
// A position that begins a sampled block finds an earlier place of the same block in one look.
// The match structures that cover a bounded history leave the repeats beyond it to this index.
#include "builder/encoder/byte_match.h"

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

inline constexpr std::uint32_t kBlockBytes = 64;

// Hash of the kBlockBytes at a position, moved along the input one byte at a time.
class BlockHasher {
  public:
    explicit BlockHasher(std::span<const std::uint8_t> input) : input_(input) {}

    // The hash of the block at pos, which must fit in the input. Cheapest when pos moves forward a
    // little from the last call.
    std::uint64_t At(std::uint32_t pos);

  private:
    std::span<const std::uint8_t> input_;
    std::uint32_t next_ = 0; // the position hash_ belongs to when valid_
    std::uint64_t hash_ = 0;
    bool valid_ = false;
};

// The hash of the block at pos, computed afresh.
std::uint64_t BlockHash(const std::uint8_t* block);

// Whether a block of this hash is sampled: about one position in 16.
bool IsSampled(std::uint64_t hash);

// Finds the first sampled block at or after a position by moving along the input; exact and
// cheapest while the positions asked for do not move back.
class SampleScanner {
  public:
    struct Sample {
        std::uint32_t pos; // kNoPosition: none
        std::uint64_t hash;
    };

    explicit SampleScanner(std::span<const std::uint8_t> input) : input_(input), hasher_(input) {}

    // The first sampled block that begins in pos..pos + reach - 1 and lies within the input.
    Sample Next(std::uint32_t pos, std::uint32_t reach);

  private:
    std::span<const std::uint8_t> input_;
    BlockHasher hasher_;
    std::uint32_t scanned_ = 0; // the scan has reached here; found_ is the last sample it met
    Sample found_{kNoPosition, 0};
};

class BlockIndex {
  public:
    explicit BlockIndex(std::span<const std::uint8_t> input);

    // Samples the blocks that begin before end and lie within the input, in order.
    void AddUpTo(std::uint32_t end);

    // An earlier sampled position whose block equals the one at pos, hash being its hash; else
    // kNoPosition. Only blocks that begin before the end added so far are found.
    std::uint32_t Find(std::uint32_t pos, std::uint64_t hash) const;

  private:
    std::uint32_t SlotOf(std::uint64_t hash) const;

    std::span<const std::uint8_t> input_;
    std::uint32_t slotBits_;
    std::vector<std::uint32_t> slots_;
    std::uint32_t added_ = 0;
    BlockHasher hasher_;
};

} // namespace encoder
