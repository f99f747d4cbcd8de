#pragma once
// The compressed stream's tokens walked one bit at a time, exactly as the format reads, over a sink
// that decides what a token's bytes become: the builder only counts them, to size a stream before
// it allocates the output, and the fuzzers' reference decoder writes them, to hold the launcher's
// fast decoder against. Either way the walk fails where the launcher's decoder fails.
#include "pack/format.h"
#include "pack/stream_format.h"

#include <cstdint>
#include <span>

namespace setup_pack {

// Thrown where the launcher's decoder would give up: by the walk for a truncated stream, a missing
// "JC" header, a literal before the first literal-width code or an unusable index-bit count, and
// by the sink for a write beyond its room or a copy from before the start.
struct Undecodable {};

// The decoder's bit reader: 32-bit little-endian words taken from their top bit.
class StreamBits {
  public:
    explicit StreamBits(std::span<const std::uint8_t> stream) : stream_(stream) {}

    std::uint32_t Bit() {
        std::uint32_t bit = bits_ >> 31;
        bits_ <<= 1;
        if (bits_ == 0) {
            if (stream_.size() - at_ < 4) {
                throw Undecodable{};
            }
            std::uint32_t word = ReadLe32(stream_.data() + at_);
            at_ += 4;
            bit = word >> 31;
            bits_ = (word << 1) | 1u;
        }
        return bit;
    }

    std::uint32_t Bits(std::uint32_t count) {
        std::uint32_t value = 0;
        for (; count != 0; --count) {
            value = (value << 1) | Bit();
        }
        return value;
    }

    std::uint32_t Gamma() {
        std::uint32_t value = 1;
        std::uint32_t more = 0;
        do {
            value = (value << 1) | Bit();
            more = Bit();
        } while (more != 0);
        return value;
    }

  private:
    std::span<const std::uint8_t> stream_;
    std::size_t at_ = STREAM_HEADER_SIZE;
    std::uint32_t bits_ = 0x80000000u;
};

namespace token_walk {

struct TokenState {
    std::uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
    std::uint32_t indexBits = STREAM_INITIAL_INDEX_BITS;
    std::uint32_t literalWidth = 0; // none before the first literal-width code
    std::uint32_t literalBase = 0;
};

template <class Sink> void MatchToken(StreamBits& in, Sink& out, TokenState& state) {
    std::uint32_t gamma = in.Gamma();
    if (gamma == STREAM_REPEAT_GAMMA) {
        out.Copy(state.lastOffset, in.Gamma());
        return;
    }
    if (state.indexBits == 0 || state.indexBits > STREAM_MAX_USABLE_INDEX_BITS) {
        throw Undecodable{};
    }
    std::uint32_t low = in.Bits(state.indexBits);
    state.lastOffset = ((gamma - STREAM_OFFSET_GAMMA_BASE) << state.indexBits) | low;
    // The decoder adds the bonus in 32 bits.
    std::uint32_t length = in.Gamma() + LengthBonus(state.lastOffset);
    out.Copy(state.lastOffset, length);
}

template <class Sink> void NibbleToken(StreamBits& in, Sink& out, TokenState& state) {
    std::uint32_t value = in.Bits(STREAM_NIBBLE_BITS);
    if (value == STREAM_NIBBLE_ZERO_BYTE) {
        out.Byte(0);
    } else if (value >= STREAM_NIBBLE_NEAR_FIRST) {
        out.Copy(value - STREAM_NIBBLE_NEAR_FIRST + 1, 1);
    } else if (in.Bit() != 0) {
        do {
            for (std::uint32_t left = STREAM_RAW_RUN_LENGTH; left != 0; --left) {
                out.Byte(in.Bits(STREAM_RAW_BYTE_BITS));
            }
        } while (in.Bit() != 0);
    } else {
        std::uint32_t wide = in.Bit();
        state.literalWidth = STREAM_LITERAL_MIN_WIDTH + wide;
        state.literalBase = wide != 0 ? 0 : in.Bits(STREAM_LITERAL_BASE_BITS);
    }
}

// False at the end code.
template <class Sink> bool ShortToken(StreamBits& in, Sink& out, TokenState& state) {
    std::uint32_t distance = in.Bits(STREAM_SHORT_DISTANCE_BITS);
    std::uint32_t length = in.Bits(STREAM_SHORT_LENGTH_BITS);
    if (distance != 0) {
        state.lastOffset = distance;
        out.Copy(distance, length + STREAM_SHORT_MIN_LENGTH);
    } else if (length != 0) {
        state.indexBits = in.Bits(length + STREAM_INDEX_CODE_WIDTH_BASE);
    } else {
        return false;
    }
    return true;
}

} // namespace token_walk

// Walks `stream` from its header to its end code, handing each byte of output to the sink:
//   out.Byte(value)            one byte, value taken mod 256
//   out.Copy(distance, length) length bytes, each the one written distance bytes before it
// Returns at the end code; throws Undecodable where the decoder would fail. The stream checksum is
// the caller's to check.
template <class Sink> void WalkTokens(std::span<const std::uint8_t> stream, Sink& out) {
    if (stream.size() < STREAM_HEADER_SIZE || ReadLe16(stream.data()) != STREAM_SIGNATURE) {
        throw Undecodable{};
    }
    StreamBits in(stream);
    token_walk::TokenState state;
    for (;;) {
        if (in.Bit() != 0) {
            if (state.literalWidth == 0) {
                throw Undecodable{};
            }
            out.Byte(in.Bits(state.literalWidth) + state.literalBase);
        } else if (in.Bit() != 0) {
            token_walk::MatchToken(in, out, state);
        } else if (in.Bit() != 0) {
            token_walk::NibbleToken(in, out, state);
        } else if (!token_walk::ShortToken(in, out, state)) {
            return;
        }
    }
}

} // namespace setup_pack
