/*
 * Samples blocks by a rolling hash of their bytes and finds earlier copies through a table of
 * positions. SampleScanner and BlockIndex each own a BlockHasher, so scanning ahead does not
 * disturb the filling of the table. AddUpTo fills it, and Find compares the bytes of its
 * candidate, so a hash collision can lose a match but not yield a false one.
 */
#include "builder/encoder/block_index.h"

#include <algorithm>
#include <array>
#include <bit>

namespace encoder {

namespace {

// A block is sampled when the top bits of its hash are zero: one in 2^kSampleBits.
constexpr std::uint32_t kSampleBits = 4;
// One to two slots per sample expected: 0.25 to 0.5 bytes per input byte.
constexpr std::uint32_t kMinSlotBits = 10;

// A random value per byte value; each byte's value is shifted one place further per byte that
// follows it, so after kBlockBytes (the width of the hash) it has left the hash.
constexpr std::array<std::uint64_t, 256> MakeByteValues() {
    std::array<std::uint64_t, 256> values{};
    std::uint64_t state = kWideHashMultiplier;
    for (std::uint64_t& value : values) {
        state += kWideHashMultiplier;
        std::uint64_t mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9u;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
        value = mixed ^ (mixed >> 31);
    }
    return values;
}

constexpr std::array<std::uint64_t, 256> kByteValues = MakeByteValues();
static_assert(kBlockBytes == 64, "the hash is one 64-bit word wide");

} // namespace

std::uint64_t BlockHash(const std::uint8_t* block) {
    std::uint64_t hash = 0;
    for (std::uint32_t at = 0; at < kBlockBytes; ++at) {
        hash = (hash << 1) + kByteValues[block[at]];
    }
    return hash;
}

bool IsSampled(std::uint64_t hash) {
    return hash >> (64 - kSampleBits) == 0;
}

std::uint64_t BlockHasher::At(std::uint32_t pos) {
    // Rolling needs no subtraction, as the byte left behind is shifted out of the hash; a step
    // back or a jump of more than a block hashes afresh.
    if (!valid_ || pos < next_ || pos - next_ > kBlockBytes) {
        hash_ = BlockHash(&input_[pos]);
    } else {
        for (; next_ < pos; ++next_) {
            hash_ = (hash_ << 1) + kByteValues[input_[next_ + kBlockBytes]];
        }
    }
    next_ = pos;
    valid_ = true;
    return hash_;
}

SampleScanner::Sample SampleScanner::Next(std::uint32_t pos, std::uint32_t reach) {
    constexpr Sample kNone{kNoPosition, 0};
    // The scan has already passed found_, so it must be kept until pos passes it, even when it
    // lies beyond this call's reach.
    if (found_.pos != kNoPosition && found_.pos >= pos) {
        return found_.pos - pos < reach ? found_ : kNone;
    }
    auto size = static_cast<std::uint32_t>(input_.size());
    if (size < kBlockBytes) {
        return kNone;
    }
    // Clipping reach to the bytes left keeps the sum from wrapping. With 100 input bytes, end is
    // at most 37, as the last whole block begins at 36.
    std::uint32_t end = std::min(size - kBlockBytes + 1, pos + std::min(reach, size - pos));
    for (scanned_ = std::max(scanned_, pos); scanned_ < end; ++scanned_) {
        std::uint64_t hash = hasher_.At(scanned_);
        if (IsSampled(hash)) {
            found_ = {scanned_++, hash};
            return found_;
        }
    }
    return kNone;
}

// An input of 2^20 bytes expects 2^16 samples, whose bit width of 17 gives 2^17 slots.
BlockIndex::BlockIndex(std::span<const std::uint8_t> input)
    : input_(input),
      slotBits_(std::max<std::uint32_t>(
          kMinSlotBits, static_cast<std::uint32_t>(std::bit_width(input.size() >> kSampleBits)))),
      slots_(std::size_t{1} << slotBits_, kNoPosition), hasher_(input) {}

std::uint32_t BlockIndex::SlotOf(std::uint64_t hash) const {
    // Sampled hashes all have zero top bits, so they are multiplied before the top bits pick a
    // slot.
    return static_cast<std::uint32_t>((hash * kWideHashMultiplier) >> (64 - slotBits_));
}

void BlockIndex::AddUpTo(std::uint32_t end) {
    auto size = static_cast<std::uint32_t>(input_.size());
    if (size < kBlockBytes) {
        return;
    }
    end = std::min(end, size - kBlockBytes + 1);
    for (; added_ < end; ++added_) {
        std::uint64_t hash = hasher_.At(added_);
        if (IsSampled(hash)) {
            // A later sample replaces whatever held the slot, even a different block.
            slots_[SlotOf(hash)] = added_;
        }
    }
}

std::uint32_t BlockIndex::Find(std::uint32_t pos, std::uint64_t hash) const {
    if (!IsSampled(hash)) {
        return kNoPosition;
    }
    std::uint32_t candidate = slots_[SlotOf(hash)];
    if (candidate == kNoPosition || candidate >= pos ||
        EqualBytes(&input_[pos], &input_[candidate], kBlockBytes) != kBlockBytes) {
        return kNoPosition;
    }
    return candidate;
}

} // namespace encoder
