/*
 * Assembles test streams bit by bit. The code methods append to bits_ through Bits and return the
 * builder, so calls chain in stream order. Stream packs the bits into 32-bit words behind a
 * 10-byte header, and StreamFor derives that header from the expected output. Nothing ties the
 * codes to the declared size or checksum, so a test can build a stream that contradicts itself.
 */
#include "tests/pack/stream_builder.h"

#include "pack/stream_format.h"

#include <cassert>

namespace {

void AppendLe(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; i++) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

Bytes Header(std::uint32_t declaredSize, std::uint32_t checksum) {
    Bytes out{'J', 'C'};
    AppendLe(out, declaredSize, 4);
    AppendLe(out, checksum, 4);
    return out;
}

} // namespace

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

StreamBuilder& StreamBuilder::Bits(std::uint32_t value, std::uint32_t count) {
    // Highest bit first: Bits(5, 3) appends 1, 0, 1. Bits of value above count are dropped.
    for (std::uint32_t i = count; i != 0; i--) {
        bits_.push_back(((value >> (i - 1)) & 1u) != 0);
    }
    return *this;
}

// The bits below the leading 1, each followed by a continue bit that is 0 only after the last.
StreamBuilder& StreamBuilder::Gamma(std::uint32_t value) {
    // A value of 1 has no bits below its leading 1, so nothing could carry the final continue bit.
    // Gamma(6), binary 110, appends 1 1 0 0.
    assert(value >= 2);
    int top = 31;
    while (((value >> top) & 1u) == 0) {
        top--;
    }
    for (int i = top - 1; i >= 0; i--) {
        Bits((value >> i) & 1u, 1).Bits(i != 0 ? 1 : 0, 1);
    }
    return *this;
}

StreamBuilder& StreamBuilder::LiteralWidth8() {
    return Bits(0b001, 3).Bits(0, 4).Bits(0, 1).Bits(1, 1);
}

StreamBuilder& StreamBuilder::LiteralWidth7(std::uint8_t base) {
    return Bits(0b001, 3).Bits(0, 4).Bits(0, 1).Bits(0, 1).Bits(base, 8);
}

// The value is written as given; a 7-bit base is not subtracted here.
StreamBuilder& StreamBuilder::Literal(std::uint32_t value, std::uint32_t width) {
    return Bits(1, 1).Bits(value, width);
}

StreamBuilder& StreamBuilder::Literals(const std::string& text) {
    for (unsigned char c : text) {
        Literal(c);
    }
    return *this;
}

StreamBuilder& StreamBuilder::RepeatMatch(std::uint32_t length) {
    // Shares its prefix with NewOffsetMatch; the reserved gamma value tells them apart.
    return Bits(0b01, 2).Gamma(STREAM_REPEAT_GAMMA).Gamma(length);
}

StreamBuilder& StreamBuilder::NewOffsetMatch(std::uint32_t gamma, std::uint32_t low,
                                             std::uint32_t lowBits, std::uint32_t length) {
    return Bits(0b01, 2).Gamma(gamma).Bits(low, lowBits).Gamma(length);
}

StreamBuilder& StreamBuilder::ZeroByte() {
    return Bits(0b001, 3).Bits(1, 4);
}

StreamBuilder& StreamBuilder::NearCopy(std::uint32_t distance) {
    // Field values 0 and 1 are taken by other codes, so distances 1 to 14 become 2 to 15.
    return Bits(0b001, 3).Bits(distance + 1, 4);
}

StreamBuilder& StreamBuilder::RawRuns(const Bytes& bytes) {
    assert(!bytes.empty() && bytes.size() % STREAM_RAW_RUN_LENGTH == 0);
    Bits(0b001, 3).Bits(0, 4).Bits(1, 1);
    for (size_t i = 0; i < bytes.size(); i++) {
        Bits(bytes[i], 8);
        if ((i + 1) % STREAM_RAW_RUN_LENGTH == 0) {
            // The bit after each run is 1 if another run follows.
            Bits(i + 1 < bytes.size() ? 1 : 0, 1);
        }
    }
    return *this;
}

// The distance must be 1 to 127, since 0 in this field introduces IndexBits and End.
StreamBuilder& StreamBuilder::ShortMatch(std::uint32_t distance, std::uint32_t m) {
    return Bits(0b000, 3).Bits(distance, 7).Bits(m, 2);
}

StreamBuilder& StreamBuilder::IndexBits(std::uint32_t m, std::uint32_t count) {
    // A nonzero m separates this from End and sets the field's width: m = 2 gives 5 bits, for
    // counts up to 31.
    return Bits(0b000, 3).Bits(0, 7).Bits(m, 2).Bits(count, m + 3);
}

StreamBuilder& StreamBuilder::End() {
    return Bits(0b000, 3).Bits(0, 7).Bits(0, 2);
}

Bytes StreamBuilder::Stream(std::uint32_t declaredSize, std::uint32_t checksum) const {
    // Rounds up, leaving zero bits after the last code: 60 bits take two words.
    std::vector<std::uint32_t> words((bits_.size() + 31) / 32, 0);
    for (size_t i = 0; i < bits_.size(); i++) {
        if (bits_[i]) {
            words[i / 32] |= 1u << (31 - i % 32);
        }
    }
    return StreamOfWords(declaredSize, checksum, words);
}

Bytes StreamBuilder::StreamFor(const Bytes& decoded) const {
    auto size = static_cast<std::uint32_t>(decoded.size());
    return Stream(size, StreamChecksum(decoded.data(), size));
}

Bytes StreamOfWords(std::uint32_t declaredSize, std::uint32_t checksum,
                    const std::vector<std::uint32_t>& words) {
    Bytes out = Header(declaredSize, checksum);
    for (std::uint32_t word : words) {
        // Bits fill a word from the top, but its bytes go out lowest first, so the stream's first
        // bit lands in the fourth byte after the header.
        AppendLe(out, word, 4);
    }
    return out;
}
