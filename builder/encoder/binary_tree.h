#pragma once
// Finds, at every position of a window, the nearest earlier occurrence for each match length: a
// binary tree of the earlier positions ordered by the bytes that follow them, for matches of 4
// bytes and more, and the last place of every byte pair and 3-byte prefix for the short ones.
// Every position is visited once, in order, either searched from or only inserted.
#include "builder/encoder/byte_match.h"
#include "builder/encoder/huge_pages.h"
#include "builder/encoder/parse_types.h"
#include "builder/encoder/prefix_chain.h"
#include "builder/encoder/short_matches.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

class BinaryTree : public ShortMatches {
  public:
    // The tree holds the positions from base on, the first one visited; depth bounds the tree
    // nodes visited per position, and a match of niceLength bytes ends the descent. far, when
    // given, adds matches that begin before base. Positions are numbered from the window's start.
    BinaryTree(std::span<const std::uint8_t> window, std::uint32_t base, std::uint32_t depth,
               std::uint32_t niceLength, const PrefixChain* far = nullptr);
    BinaryTree(const BinaryTree&) = delete;
    BinaryTree& operator=(const BinaryTree&) = delete;
    ~BinaryTree();

    // Matches at the next position, nearest first, each longer than the one before; then the
    // position is inserted. Valid until the next call.
    std::span<const Match> FindAndInsert();
    // Inserts the next position without collecting its matches.
    void Insert();

    std::uint32_t Position() const { return pos_; }

  private:
    // The hashes of one position: its tree's root and its far bucket.
    struct Hashes {
        std::uint32_t root;
        std::uint32_t bucket;
    };
    // Prefetch reads the hashes of positions ahead of the search, and the search those of its own
    // position: each is worked out once, when it first comes into Prefetch's reach, and kept in a
    // ring long enough to be read at the search.
    static constexpr std::uint32_t kHashRing = 16;

    void Visit(bool collect);
    Hashes HashesAt(std::uint32_t pos);
    void Prefetch(bool collect);
    void Descend(std::uint32_t limit, std::uint32_t rootHash, bool collect);
    // Every node a search visits is offered, and few are kept: the test stays inline.
    [[gnu::always_inline]] void Offer(std::uint32_t distance, std::uint32_t length) {
        if (length > longest_) {
            Keep(distance, length);
        }
    }
    void Keep(std::uint32_t distance, std::uint32_t length);
    void LearnFarEntry(std::uint32_t bucket);
    void OfferFar(std::uint32_t bucket, std::uint32_t limit);

    std::uint32_t base_;
    const PrefixChain* far_;
    std::uint32_t depth_;
    std::uint32_t niceLength_;
    std::uint32_t hashBits_;
    std::uint32_t pos_;
    std::array<Hashes, kHashRing> hashRing_{};
    std::uint32_t hashedTo_; // one past the last position whose hashes the ring holds
    HugePageVector<std::uint32_t>
        head_; // per hash of 4 bytes: the newest position, the tree's root
    // Per position from base: its smaller and larger subtree, written when the position is
    // inserted, before any search can reach it.
    HugePageVector<std::uint32_t> children_;
    // Per bucket of far: its newest position before base, where the chain leaves the tree's reach.
    HugePageVector<std::uint32_t> farEntry_;
    std::vector<Match> matches_;
    std::uint32_t longest_ = 0; // of matches_, or one byte short of a pair
    Match farCarry_{0, 0};      // the longest far match at the position being visited
};

} // namespace encoder
