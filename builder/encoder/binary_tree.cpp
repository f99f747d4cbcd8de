#include "builder/encoder/binary_tree.h"

#include "builder/encoder/byte_match.h"
#include "builder/encoder/segments.h"

#include <algorithm>
#include <utility>

namespace encoder {

namespace {
constexpr std::uint32_t kSmaller = 0; // child slots of a node: earlier suffixes ordered below it
constexpr std::uint32_t kLarger = 1;  // and above it
// Candidates of the far chain examined per position.
constexpr std::uint32_t kFarSteps = 8;
// Inside a far match longer than this, the chain is not walked again: its candidates would mostly
// be those of the match itself, and the rest seldom longer.
constexpr std::uint32_t kFarCarryLength = 32;
// Roots of the trees: enough that a tree holds few positions whose prefixes merely hash alike.
constexpr std::uint32_t kTreeHashBits = 20;
// How far ahead of the search, in positions, each of the two rounds of Prefetch asks for memory:
// searching a few positions takes long enough for memory to answer.
constexpr std::uint32_t kPrefetchDistance = 6;

// A segment worker parses its segments one after another, each with a tree about as large as the
// last: the tables a tree leaves on a worker are taken over by the next one there, so that their
// memory is not handed back to the system only to be faulted in and zeroed again. They go when the
// worker ends, with its part; any other thread frees them at once, as it may not build another.
struct TreeTables {
    HugePageVector<std::uint32_t> head;
    HugePageVector<std::uint32_t> children;
    HugePageVector<std::uint32_t> farEntry;
};
thread_local TreeTables spare;

// A table of count entries in the memory of table, left unfilled; where it is too small, its memory
// goes back before more is taken.
HugePageVector<std::uint32_t> Reused(HugePageVector<std::uint32_t>& table, std::size_t count) {
    HugePageVector<std::uint32_t> reused = std::move(table);
    if (reused.capacity() < count) {
        reused = {};
    }
    reused.resize(count);
    return reused;
}
} // namespace

BinaryTree::BinaryTree(std::span<const std::uint8_t> window, std::uint32_t base,
                       std::uint32_t depth, std::uint32_t niceLength, const PrefixChain* far)
    // Nothing lies before a tree that starts at the window's start, so far would find nothing.
    : ShortMatches(window), base_(base), far_(base > 0 ? far : nullptr), depth_(depth),
      niceLength_(niceLength),
      hashBits_(std::min(HashBitsFor(window.size() - base), kTreeHashBits)), pos_(base),
      hashedTo_(base), head_(Reused(spare.head, std::size_t{1} << hashBits_)),
      children_(Reused(spare.children, 2 * (window.size() - base))),
      farEntry_(Reused(spare.farEntry, far_ ? far_->BucketCount() : 0)) {
    std::fill(head_.begin(), head_.end(), kNoPosition);
    std::fill(farEntry_.begin(), farEntry_.end(), kNoPosition);
}

BinaryTree::~BinaryTree() {
    if (OnSegmentWorker()) {
        spare = {std::move(head_), std::move(children_), std::move(farEntry_)};
    }
}

std::span<const Match> BinaryTree::FindAndInsert() {
    matches_.clear();
    longest_ = kPairBytes - 1;
    Visit(true);
    return matches_;
}

void BinaryTree::Insert() {
    Visit(false);
}

// The short tables come first: a pair or triple found there is nearer than any tree match of the
// same length, since the tree only holds matches of four bytes and more.
void BinaryTree::Visit(bool collect) {
    auto limit = static_cast<std::uint32_t>(input_.size()) - pos_;
    if (limit >= 2 * kPrefetchDistance + kPrefix8Bytes) {
        Prefetch(collect);
    }
    Hashes hashes = HashesAt(pos_);
    if (collect) {
        for (std::uint32_t last : {LastPair(pos_), LastTriple(pos_)}) {
            if (last != kNoPosition) {
                Offer(pos_ - last, MatchLength(pos_, pos_ - last));
            }
        }
    }
    AddShort(pos_);
    if (limit >= kPrefix4Bytes) {
        Descend(limit, hashes.root, collect);
    }
    if (far_ && limit >= kPrefix8Bytes) {
        std::uint32_t bucket = hashes.bucket;
        LearnFarEntry(bucket);
        if (collect && farCarry_.length > kFarCarryLength) {
            Offer(farCarry_.distance, farCarry_.length);
        } else if (collect) {
            OfferFar(bucket, limit);
        }
    }
    ++pos_;
    if (farCarry_.length != 0) {
        --farCarry_.length;
    }
}

// A search stalls mostly on the memory of the tree's roots and nodes and of the far chain, at
// places no cache holds. They are asked for ahead of the search in rounds: the roots and far
// entries of a later position first, and once those have arrived, the nodes and bytes they point
// to; nearer still, the far chain's second candidate, which its walk would otherwise wait for.
// Positions only inserted walk no far chain, so while they are visited its candidates are not
// asked for: they would only crowd out the memory the tree waits on.
void BinaryTree::Prefetch(bool collect) {
    Hashes later = HashesAt(pos_ + 2 * kPrefetchDistance);
    __builtin_prefetch(&head_[later.root]);
    Hashes next = HashesAt(pos_ + kPrefetchDistance);
    PrefetchShort(pos_ + kPrefetchDistance);
    std::uint32_t root = head_[next.root];
    if (root != kNoPosition) {
        __builtin_prefetch(&children_[2 * (root - base_)]);
        __builtin_prefetch(&input_[root]);
    }
    if (far_) {
        __builtin_prefetch(&farEntry_[later.bucket]);
    }
    if (far_ && collect) {
        std::uint32_t entry = farEntry_[next.bucket];
        if (entry != kNoPosition) {
            __builtin_prefetch(&input_[entry]);
            far_->PrefetchPrevious(entry);
        }
        std::uint32_t nearer = farEntry_[HashesAt(pos_ + kPrefetchDistance / 2).bucket];
        std::uint32_t second = nearer != kNoPosition ? far_->Previous(nearer) : kNoPosition;
        if (second != kNoPosition) {
            __builtin_prefetch(&input_[second]);
            far_->PrefetchPrevious(second);
        }
    }
}

// Positions come into reach in order, so the ring is filled in order. Near the window's end, where
// Prefetch no longer runs, a position's hashes are worked out at its own search; a hash needs
// bytes the position may not have, and then it is never read.
BinaryTree::Hashes BinaryTree::HashesAt(std::uint32_t pos) {
    static_assert(2 * kPrefetchDistance < kHashRing);
    while (hashedTo_ <= pos) {
        const std::uint8_t* bytes = &input_[hashedTo_];
        auto bytesLeft = static_cast<std::uint32_t>(input_.size()) - hashedTo_;
        Hashes& hashes = hashRing_[hashedTo_ % kHashRing];
        hashes.root = bytesLeft >= kPrefix4Bytes ? Prefix4Hash(bytes, hashBits_) : 0;
        hashes.bucket = far_ && bytesLeft >= kPrefix8Bytes ? far_->BucketOf(bytes) : 0;
        ++hashedTo_;
    }
    return hashRing_[pos % kHashRing];
}

// Positions are visited in order from base, so the first one visited of a bucket is the one whose
// predecessor on the chain lies before base, and every later one of the bucket reaches the same
// predecessor through the positions the tree holds.
void BinaryTree::LearnFarEntry(std::uint32_t bucket) {
    std::uint32_t previous = far_->Previous(pos_);
    if (previous == kNoPosition || previous < base_) {
        farEntry_[bucket] = previous;
    }
}

// The far chain runs newest first, so its matches come after the tree's, farther than all of them.
// The longest one found goes on at the following positions, one byte shorter at each. Each step
// asks for the next candidate's bytes and link before it measures the match at hand.
void BinaryTree::OfferFar(std::uint32_t bucket, std::uint32_t limit) {
    std::uint32_t candidate = farEntry_[bucket];
    for (std::uint32_t step = 0; step < kFarSteps && candidate != kNoPosition; ++step) {
        ++work_.chainSteps;
        std::uint32_t next = far_->Previous(candidate);
        if (next != kNoPosition) {
            __builtin_prefetch(&input_[next]);
            far_->PrefetchPrevious(next);
        }
        // A match counts only if it is longer than the longest found or the one carried on, so a
        // candidate that differs at the shorter of those lengths is passed over unmeasured.
        std::uint32_t needed = std::min(longest_, farCarry_.length);
        if (needed < limit && input_[pos_ + needed] == input_[candidate + needed]) {
            std::uint32_t length = MatchLength(pos_, pos_ - candidate);
            if (length > farCarry_.length) {
                farCarry_ = {pos_ - candidate, length};
            }
            Offer(pos_ - candidate, length);
        }
        candidate = next;
    }
}

// The new position becomes the root of its hash's tree. The walk down the old tree splits it in
// two: the suffixes ordered below the new one hang from its smaller slot, the others from its
// larger slot. Both sides keep how many leading bytes they are known to share with the new
// suffix, so each comparison starts past them.
void BinaryTree::Descend(std::uint32_t limit, std::uint32_t rootHash, bool collect) {
    const std::uint8_t* here = &input_[pos_];
    std::uint32_t& root = head_[rootHash];
    std::uint32_t candidate = root;
    root = pos_;
    std::uint32_t* smallerSlot = &children_[2 * (pos_ - base_) + kSmaller];
    std::uint32_t* largerSlot = &children_[2 * (pos_ - base_) + kLarger];
    std::uint32_t smallerShared = 0;
    std::uint32_t largerShared = 0;
    std::uint32_t cap = std::min(limit, niceLength_);
    for (std::uint32_t step = 0; step < depth_ && candidate != kNoPosition; ++step) {
        ++work_.chainSteps;
        const std::uint8_t* there = &input_[candidate];
        std::uint32_t known = std::min(smallerShared, largerShared);
        std::uint32_t length = known + EqualBytes(here + known, there + known, cap - known);
        work_.matchedBytes += length - known;
        if (collect) {
            Offer(pos_ - candidate, length >= cap ? MatchLength(pos_, pos_ - candidate) : length);
        }
        if (length >= cap) {
            // As far as the tree looks the two suffixes are the same, so the new one takes the
            // old one's place.
            *smallerSlot = children_[2 * (candidate - base_) + kSmaller];
            *largerSlot = children_[2 * (candidate - base_) + kLarger];
            return;
        }
        // The candidate goes to the side its suffix orders on, and the walk goes on into its
        // subtree that faces the new suffix.
        if (there[length] < here[length]) {
            *smallerSlot = candidate;
            smallerSlot = &children_[2 * (candidate - base_) + kLarger];
            smallerShared = length;
            candidate = *smallerSlot;
        } else {
            *largerSlot = candidate;
            largerSlot = &children_[2 * (candidate - base_) + kSmaller];
            largerShared = length;
            candidate = *largerSlot;
        }
    }
    *smallerSlot = kNoPosition;
    *largerSlot = kNoPosition;
}

void BinaryTree::Keep(std::uint32_t distance, std::uint32_t length) {
    matches_.push_back({distance, length});
    longest_ = length;
}

} // namespace encoder
