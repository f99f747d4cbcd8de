#pragma once
// Assembles compressed streams from token bits in reading order, so that a test reads like the
// token table it exercises.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& text);

class StreamBuilder {
  public:
    // count bits of value, most significant first.
    StreamBuilder& Bits(uint32_t value, uint32_t count);
    StreamBuilder& Gamma(uint32_t value);

    StreamBuilder& LiteralWidth8();
    StreamBuilder& LiteralWidth7(uint8_t base);
    StreamBuilder& Literal(uint32_t value, uint32_t width = 8);
    StreamBuilder& Literals(const std::string& text);
    StreamBuilder& RepeatMatch(uint32_t length);
    StreamBuilder& NewOffsetMatch(uint32_t gamma, uint32_t low, uint32_t lowBits, uint32_t length);
    StreamBuilder& ZeroByte();
    StreamBuilder& NearCopy(uint32_t distance);
    // bytes.size() must be a positive multiple of 256.
    StreamBuilder& RawRuns(const Bytes& bytes);
    StreamBuilder& ShortMatch(uint32_t distance, uint32_t m);
    StreamBuilder& IndexBits(uint32_t m, uint32_t count);
    StreamBuilder& End();

    // Header and the bitstream padded with zero bits to whole words.
    Bytes Stream(uint32_t declaredSize, uint32_t checksum) const;
    // A stream whose header declares and checks exactly these decoded bytes.
    Bytes StreamFor(const Bytes& decoded) const;

  private:
    std::vector<bool> bits_;
};

// The stream header and the words, for streams written down as words.
Bytes StreamOfWords(uint32_t declaredSize, uint32_t checksum, const std::vector<uint32_t>& words);
