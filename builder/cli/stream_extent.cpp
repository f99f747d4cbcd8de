#include "builder/cli/stream_extent.h"

#include "pack/format.h"
#include "pack/stream_format.h"

namespace setup_pack {

namespace {

// Thrown where the decoder would give up; caught once, in MeasureStream.
struct Undecodable {};

// The decoder's bit reader: 32-bit little-endian words taken from their top bit.
class BitSource {
  public:
    explicit BitSource(std::span<const std::uint8_t> stream) : stream_(stream) {}

    std::uint32_t Bit() {
        std::uint32_t bit = bits_ >> 31;
        bits_ <<= 1;
        if (bits_ == 0) {
            if (stream_.size() - at_ < 4)
                throw Undecodable{};
            std::uint32_t word = ReadLe32(stream_.data() + at_);
            at_ += 4;
            bit = word >> 31;
            bits_ = (word << 1) | 1u;
        }
        return bit;
    }

    std::uint32_t Bits(std::uint32_t count) {
        std::uint32_t value = 0;
        for (; count != 0; --count)
            value = (value << 1) | Bit();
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

// The decoder's output position and the checks of its writes, without the bytes.
class OutputCount {
  public:
    explicit OutputCount(std::uint32_t capacity) : capacity_(capacity) {}

    void Put(std::uint64_t count) {
        if (count > capacity_ - written_)
            throw Undecodable{};
        written_ += static_cast<std::uint32_t>(count);
    }

    void Copy(std::uint32_t distance, std::uint64_t length) {
        if (distance == 0 || distance > written_)
            throw Undecodable{};
        Put(length);
    }

    std::uint32_t Written() const { return written_; }

  private:
    std::uint32_t capacity_;
    std::uint32_t written_ = 0;
};

struct TokenState {
    std::uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
    std::uint32_t indexBits = STREAM_INITIAL_INDEX_BITS;
    std::uint32_t literalWidth = 0; // none before the first literal-width code
};

void MatchToken(BitSource& in, OutputCount& out, TokenState& state) {
    std::uint32_t gamma = in.Gamma();
    if (gamma == STREAM_REPEAT_GAMMA) {
        out.Copy(state.lastOffset, in.Gamma());
        return;
    }
    if (state.indexBits == 0 || state.indexBits > STREAM_MAX_USABLE_INDEX_BITS)
        throw Undecodable{};
    std::uint32_t low = in.Bits(state.indexBits);
    state.lastOffset = ((gamma - STREAM_OFFSET_GAMMA_BASE) << state.indexBits) | low;
    // The decoder adds the bonus in 32 bits.
    std::uint32_t length = in.Gamma() + LengthBonus(state.lastOffset);
    out.Copy(state.lastOffset, length);
}

void NibbleToken(BitSource& in, OutputCount& out, TokenState& state) {
    std::uint32_t value = in.Bits(STREAM_NIBBLE_BITS);
    if (value == STREAM_NIBBLE_ZERO_BYTE) {
        out.Put(1);
    } else if (value >= STREAM_NIBBLE_NEAR_FIRST) {
        out.Copy(value - STREAM_NIBBLE_NEAR_FIRST + 1, 1);
    } else if (in.Bit() != 0) {
        do {
            for (std::uint32_t left = STREAM_RAW_RUN_LENGTH; left != 0; --left) {
                in.Bits(STREAM_RAW_BYTE_BITS);
                out.Put(1);
            }
        } while (in.Bit() != 0);
    } else {
        std::uint32_t wide = in.Bit();
        state.literalWidth = STREAM_LITERAL_MIN_WIDTH + wide;
        if (wide == 0)
            in.Bits(STREAM_LITERAL_BASE_BITS);
    }
}

// False at the end code.
bool ShortToken(BitSource& in, OutputCount& out, TokenState& state) {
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

} // namespace

std::optional<std::uint32_t> MeasureStream(std::span<const std::uint8_t> stream,
                                           std::uint32_t capacity) {
    if (stream.size() < STREAM_HEADER_SIZE || ReadLe16(stream.data()) != STREAM_SIGNATURE)
        return std::nullopt;
    BitSource in(stream);
    OutputCount out(capacity);
    TokenState state;
    try {
        for (;;) {
            if (in.Bit() != 0) {
                if (state.literalWidth == 0)
                    return std::nullopt;
                in.Bits(state.literalWidth);
                out.Put(1);
            } else if (in.Bit() != 0) {
                MatchToken(in, out, state);
            } else if (in.Bit() != 0) {
                NibbleToken(in, out, state);
            } else if (!ShortToken(in, out, state)) {
                return out.Written();
            }
        }
    } catch (const Undecodable&) {
        return std::nullopt;
    }
}

} // namespace setup_pack
