#pragma once
// Assembles compressed streams from token bits in reading order, so that a test reads like the
// token table it exercises.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text);

class StreamBuilder {
  public:
    // count bits of value, most significant first.
    StreamBuilder& Bits(std::uint32_t value, std::uint32_t count);
    StreamBuilder& Gamma(std::uint32_t value);

    StreamBuilder& LiteralWidth8();
    StreamBuilder& LiteralWidth7(std::uint8_t base);
    StreamBuilder& Literal(std::uint32_t value, std::uint32_t width = 8);
    StreamBuilder& Literals(const std::string& text);
    StreamBuilder& RepeatMatch(std::uint32_t length);
    StreamBuilder& NewOffsetMatch(std::uint32_t gamma, std::uint32_t low, std::uint32_t lowBits,
                                  std::uint32_t length);
    StreamBuilder& ZeroByte();
    StreamBuilder& NearCopy(std::uint32_t distance);
    // bytes.size() must be a positive multiple of 256.
    StreamBuilder& RawRuns(const Bytes& bytes);
    StreamBuilder& ShortMatch(std::uint32_t distance, std::uint32_t m);
    StreamBuilder& IndexBits(std::uint32_t m, std::uint32_t count);
    StreamBuilder& End();

    // Header and the bitstream padded with zero bits to whole words.
    Bytes Stream(std::uint32_t declaredSize, std::uint32_t checksum) const;
    // A stream whose header declares and checks exactly these decoded bytes.
    Bytes StreamFor(const Bytes& decoded) const;

  private:
    std::vector<bool> bits_;
};

// The stream header and the words, for streams written down as words.
Bytes StreamOfWords(std::uint32_t declaredSize, std::uint32_t checksum,
                    const std::vector<std::uint32_t>& words);
