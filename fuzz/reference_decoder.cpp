#include "fuzz/reference_decoder.h"

#include "pack/format.h"
#include "pack/stream_format.h"

namespace {

// Ends a decode at the first fault; the bytes written so far stay.
struct Fault {};

class BitSource {
  public:
    BitSource(const uint8_t* stream, uint32_t length) : stream_(stream), length_(length) {}

    uint32_t Bit() {
        if (left_ == 0) {
            if (length_ - at_ < 4)
                throw Fault{};
            word_ = ReadLe32(stream_ + at_);
            at_ += 4;
            left_ = 32;
        }
        --left_;
        return (word_ >> left_) & 1;
    }

    uint32_t Bits(uint32_t n) {
        uint32_t value = 0;
        while (n-- != 0)
            value = (value << 1) | Bit();
        return value;
    }

    uint32_t Gamma() {
        uint32_t value = 1;
        do
            value = (value << 1) | Bit();
        while (Bit() != 0);
        return value;
    }

  private:
    const uint8_t* stream_;
    uint32_t length_;
    uint32_t at_ = STREAM_HEADER_SIZE;
    uint32_t word_ = 0;
    uint32_t left_ = 0;
};

class Sink {
  public:
    Sink(uint8_t* output, uint32_t capacity) : output_(output), capacity_(capacity) {}

    void Put(uint32_t byte) {
        if (size_ == capacity_)
            throw Fault{};
        output_[size_++] = static_cast<uint8_t>(byte);
    }

    void Copy(uint32_t distance, uint32_t length) {
        if (distance == 0 || distance > size_)
            throw Fault{};
        while (length-- != 0)
            Put(output_[size_ - distance]);
    }

    uint32_t Size() const { return size_; }

  private:
    uint8_t* output_;
    uint32_t capacity_;
    uint32_t size_ = 0;
};

void DecodeTokens(BitSource& in, Sink& out) {
    uint32_t lastOffset = STREAM_INITIAL_LAST_OFFSET;
    uint32_t indexBits = STREAM_INITIAL_INDEX_BITS;
    uint32_t literalWidth = 0;
    uint32_t literalBase = 0;
    for (;;) {
        if (in.Bit() != 0) {
            if (literalWidth == 0)
                throw Fault{};
            out.Put(in.Bits(literalWidth) + literalBase);
        } else if (in.Bit() != 0) {
            uint32_t g = in.Gamma();
            if (g == STREAM_REPEAT_GAMMA) {
                out.Copy(lastOffset, in.Gamma());
                continue;
            }
            if (indexBits == 0 || indexBits > STREAM_MAX_USABLE_INDEX_BITS)
                throw Fault{};
            uint32_t low = in.Bits(indexBits);
            lastOffset = ((g - STREAM_OFFSET_GAMMA_BASE) << indexBits) | low;
            out.Copy(lastOffset, in.Gamma() + LengthBonus(lastOffset));
        } else if (in.Bit() != 0) {
            uint32_t v = in.Bits(STREAM_NIBBLE_BITS);
            if (v == STREAM_NIBBLE_ZERO_BYTE) {
                out.Put(0);
            } else if (v >= STREAM_NIBBLE_NEAR_FIRST) {
                out.Copy(v - STREAM_NIBBLE_NEAR_FIRST + 1, 1);
            } else if (in.Bit() != 0) {
                do {
                    for (uint32_t i = 0; i < STREAM_RAW_RUN_LENGTH; ++i)
                        out.Put(in.Bits(STREAM_RAW_BYTE_BITS));
                } while (in.Bit() != 0);
            } else {
                uint32_t w = in.Bit();
                literalWidth = STREAM_LITERAL_MIN_WIDTH + w;
                literalBase = w != 0 ? 0 : in.Bits(STREAM_LITERAL_BASE_BITS);
            }
        } else {
            uint32_t d = in.Bits(STREAM_SHORT_DISTANCE_BITS);
            uint32_t m = in.Bits(STREAM_SHORT_LENGTH_BITS);
            if (d != 0) {
                lastOffset = d;
                out.Copy(d, m + STREAM_SHORT_MIN_LENGTH);
            } else if (m != 0) {
                indexBits = in.Bits(m + STREAM_INDEX_CODE_WIDTH_BASE);
            } else {
                return;
            }
        }
    }
}

} // namespace

uint32_t ReferenceDecodeStream(const uint8_t* stream, uint32_t streamLength, uint8_t* output,
                               uint32_t capacity) {
    if (streamLength < STREAM_HEADER_SIZE || ReadLe16(stream) != STREAM_SIGNATURE)
        return 0;
    BitSource in(stream, streamLength);
    Sink out(output, capacity);
    try {
        DecodeTokens(in, out);
    } catch (const Fault&) {
        return 0;
    }
    uint32_t expected = ReadLe32(stream + STREAM_CHECKSUM_OFFSET);
    if (expected == 0)
        return out.Size();
    uint32_t declared = ReadLe32(stream + STREAM_DECLARED_SIZE_OFFSET);
    if (declared > capacity || StreamChecksum(output, declared) != expected)
        return 0;
    return out.Size();
}
