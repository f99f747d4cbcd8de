#pragma once
// Bit costs of the stream's codes and the choice among the codings of one copy. Parser, planner and
// writer all decide through these functions, so what the parser prices is what the writer emits.
#include "pack/stream_format.h"

#include <bit>
#include <cstdint>
#include <span>

namespace encoder {

// Prefixes of the token grammar laid out in pack/stream_format.h, and the widths it leaves
// implicit.
inline constexpr std::uint32_t kLiteralPrefix = 0b1, kLiteralPrefixBits = 1;
inline constexpr std::uint32_t kMatchPrefix = 0b01, kMatchPrefixBits = 2;
inline constexpr std::uint32_t kNibblePrefix = 0b001, kNibblePrefixBits = 3;
inline constexpr std::uint32_t kShortPrefix = 0b000, kShortPrefixBits = 3;
inline constexpr std::uint32_t kNarrowLiteralBits = STREAM_LITERAL_MIN_WIDTH;
inline constexpr std::uint32_t kWideLiteralBits = STREAM_LITERAL_MIN_WIDTH + 1;
inline constexpr std::uint32_t kNarrowLiteralRange = 1u << kNarrowLiteralBits;
inline constexpr std::uint32_t kMinGammaValue = 2;
// Counts of 0 cannot express every offset, so the encoder picks from the usable ones only.
inline constexpr std::uint32_t kMinIndexBits = 1;

inline constexpr std::uint32_t kSingleNibbleCodeBits = kNibblePrefixBits + STREAM_NIBBLE_BITS;
inline constexpr std::uint32_t kShortMatchBits =
    kShortPrefixBits + STREAM_SHORT_DISTANCE_BITS + STREAM_SHORT_LENGTH_BITS;
inline constexpr std::uint32_t kRawCodeBits = kSingleNibbleCodeBits + 1;
inline constexpr std::uint32_t kRawRunBits =
    STREAM_RAW_RUN_LENGTH * STREAM_RAW_BYTE_BITS + 1; // bytes + more-bit

// Bits of a gamma value v >= 2: one (data, continue) pair per bit below the leading one.
inline std::uint32_t GammaBits(std::uint32_t value) {
    return 2 * (31 - static_cast<std::uint32_t>(std::countl_zero(value)));
}

inline std::uint32_t LiteralCodeBits(std::uint32_t literalWidth) {
    return kLiteralPrefixBits + literalWidth;
}

// Distance 1..14 back to a byte equal to the one at pos, or 0 when there is none.
std::uint32_t NearDistance(std::span<const std::uint8_t> input, std::uint32_t pos);

enum class SingleCode : std::uint8_t { Literal, ZeroByte, NearCopy };

// How one byte is written on its own: the zero-byte code, a near copy, or else a literal. The first
// two cost less than any literal, so the choice needs no prices.
inline SingleCode ChooseSingleCode(std::span<const std::uint8_t> input, std::uint32_t pos) {
    if (input[pos] == 0) {
        return SingleCode::ZeroByte;
    }
    return NearDistance(input, pos) != 0 ? SingleCode::NearCopy : SingleCode::Literal;
}

inline std::uint32_t SingleCodeBits(SingleCode code, std::uint32_t literalWidth) {
    return code == SingleCode::Literal ? LiteralCodeBits(literalWidth) : kSingleNibbleCodeBits;
}

enum class CopyCode : std::uint8_t { None, Repeat, Short, NewOffset };

struct CopyCoding {
    CopyCode code = CopyCode::None;
    std::uint32_t bits = 0;
};

// Bits of the offset part of a new-offset match: its gamma value and its low bits.
inline std::uint32_t OffsetBits(std::uint32_t distance, std::uint32_t indexBits) {
    return GammaBits((distance >> indexBits) + STREAM_OFFSET_GAMMA_BASE) + indexBits;
}

// The cheapest code for copying from one distance with a given last offset and index-bit count,
// for any length >= 2; CopyCode::None when no code can express it (a new-offset match needs
// 2 + LengthBonus(distance) bytes). Each code leaves distance as the last offset. What depends on
// the distance alone is worked out once, for parsers that price many lengths of one copy.
class CopyCosts {
  public:
    CopyCosts(std::uint32_t distance, std::uint32_t lastOffset, std::uint32_t indexBits)
        : repeats_(distance == lastOffset), shortReaches_(distance <= STREAM_SHORT_MAX_DISTANCE),
          bonus_(LengthBonus(distance)),
          newOffsetBits_(kMatchPrefixBits + OffsetBits(distance, indexBits)) {}

    CopyCoding Of(std::uint32_t length) const {
        CopyCoding best;
        auto offer = [&best](CopyCode code, std::uint32_t bits) {
            if (best.code == CopyCode::None || bits < best.bits) {
                best = {code, bits};
            }
        };
        if (repeats_) {
            offer(CopyCode::Repeat,
                  kMatchPrefixBits + GammaBits(STREAM_REPEAT_GAMMA) + GammaBits(length));
        }
        if (shortReaches_ && length <= STREAM_SHORT_MAX_LENGTH) {
            offer(CopyCode::Short, kShortMatchBits);
        }
        if (length >= kMinGammaValue + bonus_) {
            offer(CopyCode::NewOffset, newOffsetBits_ + GammaBits(length - bonus_));
        }
        return best;
    }

  private:
    bool repeats_;
    bool shortReaches_;
    std::uint32_t bonus_;
    std::uint32_t newOffsetBits_;
};

// Cheapest code for copying length >= 2 bytes from distance (see CopyCosts).
inline CopyCoding ChooseCopyCoding(std::uint32_t length, std::uint32_t distance,
                                   std::uint32_t lastOffset, std::uint32_t indexBits) {
    return CopyCosts(distance, lastOffset, indexBits).Of(length);
}

// Whether only a new-offset match can write the copy: it repeats no last offset and is too far or
// too long for a short match. These are the copies whose cost the index-bit count decides.
inline bool OnlyNewOffsetWrites(std::uint32_t length, std::uint32_t distance,
                                std::uint32_t lastOffset) {
    bool shortFits = distance <= STREAM_SHORT_MAX_DISTANCE && length <= STREAM_SHORT_MAX_LENGTH;
    return distance != lastOffset && !shortFits;
}

} // namespace encoder
