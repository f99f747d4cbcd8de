#include "builder/encoder/match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace encoder {

namespace {

constexpr uint32_t kNone = UINT32_MAX; // no position: inputs hold fewer than 2^32 - 1 positions
constexpr uint32_t kChainBytes = 4;
constexpr uint32_t kTripleBytes = 3;
constexpr uint32_t kPairBytes = 2;
constexpr uint32_t kPairCount = 1u << 16;
constexpr uint32_t kTripleHashBits = 16;
// The chain heads grow with the input so that small inputs stay cheap and large ones keep chains
// short where the data does not repeat.
constexpr uint32_t kMinHashBits = 10;
constexpr uint32_t kMaxHashBits = 22;
constexpr uint32_t kHashMultiplier = 2654435761u;
// Match lengths count equal bytes from the lowest address, i.e. the low-order end of a loaded word.
static_assert(std::endian::native == std::endian::little);

uint32_t ReadPrefix(const uint8_t* p) {
    uint32_t prefix;
    std::memcpy(&prefix, p, sizeof prefix);
    return prefix;
}

uint32_t HashBitsFor(std::size_t size) {
    auto bits = static_cast<uint32_t>(std::bit_width(size));
    return std::clamp(bits, kMinHashBits, kMaxHashBits);
}

} // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> input, uint32_t chainDepth)
    : input_(input), chainDepth_(chainDepth), hashShift_(32 - HashBitsFor(input.size())),
      head_(std::size_t{1} << HashBitsFor(input.size()), kNone), previous_(input.size(), kNone),
      pairLast_(kPairCount, kNone), tripleLast_(std::size_t{1} << kTripleHashBits, kNone) {}

uint32_t MatchFinder::ChainHash(uint32_t pos) const {
    return (ReadPrefix(&input_[pos]) * kHashMultiplier) >> hashShift_;
}

uint32_t MatchFinder::TripleHash(uint32_t pos) const {
    uint32_t prefix = input_[pos] | (input_[pos + 1] << 8) | (input_[pos + 2] << 16);
    return (prefix * kHashMultiplier) >> (32 - kTripleHashBits);
}

void MatchFinder::AddUpTo(uint32_t pos) {
    auto size = static_cast<uint32_t>(input_.size());
    for (; added_ < pos; ++added_) {
        if (size - added_ >= kPairBytes)
            pairLast_[input_[added_] | (input_[added_ + 1] << 8)] = added_;
        if (size - added_ >= kTripleBytes)
            tripleLast_[TripleHash(added_)] = added_;
        if (size - added_ >= kChainBytes) {
            uint32_t& head = head_[ChainHash(added_)];
            previous_[added_] = head;
            head = added_;
        }
    }
}

std::span<const Match> MatchFinder::FindMatches(uint32_t pos, uint32_t niceLength) {
    matches_.clear();
    uint32_t limit = static_cast<uint32_t>(input_.size()) - pos;
    if (limit < kChainBytes)
        return matches_;
    uint32_t longest = kChainBytes - 1;
    uint32_t candidate = head_[ChainHash(pos)];
    for (uint32_t depth = 0; candidate != kNone && depth < chainDepth_; ++depth) {
        uint32_t distance = pos - candidate;
        // A farther match that is no longer than the best so far costs more; skip it cheaply.
        if (input_[candidate + longest] == input_[pos + longest]) {
            uint32_t length = MatchLength(pos, distance);
            if (length > longest) {
                longest = length;
                matches_.push_back({distance, length});
                if (length >= niceLength || length == limit)
                    break;
            }
        }
        candidate = previous_[candidate];
    }
    return matches_;
}

uint32_t MatchFinder::NearestPairDistance(uint32_t pos) const {
    if (input_.size() - pos < kPairBytes)
        return 0;
    uint32_t last = pairLast_[input_[pos] | (input_[pos + 1] << 8)];
    return last == kNone ? 0 : pos - last;
}

uint32_t MatchFinder::NearestTripleDistance(uint32_t pos) const {
    if (input_.size() - pos < kTripleBytes)
        return 0;
    uint32_t last = tripleLast_[TripleHash(pos)];
    return last == kNone ? 0 : pos - last;
}

uint32_t MatchFinder::MatchLength(uint32_t pos, uint32_t distance) const {
    const uint8_t* here = &input_[pos];
    const uint8_t* there = here - distance;
    uint32_t limit = static_cast<uint32_t>(input_.size()) - pos;
    uint32_t length = 0;
    while (length + sizeof(uint64_t) <= limit) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, here + length, sizeof a);
        std::memcpy(&b, there + length, sizeof b);
        if (a != b)
            return length + static_cast<uint32_t>(std::countr_zero(a ^ b) / 8);
        length += sizeof(uint64_t);
    }
    while (length < limit && here[length] == there[length])
        ++length;
    return length;
}

} // namespace encoder
