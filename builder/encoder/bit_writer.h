#pragma once
// Appends a bitstream to a byte vector as 32-bit little-endian words, each filled from its most
// significant bit, the way the decoder reads it.
#include <cstdint>
#include <vector>

namespace encoder {

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Writes the low count bits of value (count 0..32), most significant first.
    void Put(std::uint32_t value, std::uint32_t count);
    // Writes a gamma value (>= 2): the bits below its leading one, each followed by a continue bit.
    void PutGamma(std::uint32_t value);
    // Fills the current word with zero bits and writes it out, if any bit of it is used.
    void Flush();

  private:
    void PutWord(std::uint32_t word);

    std::vector<std::uint8_t>& out_;
    std::uint64_t pending_ = 0;
    std::uint32_t pendingBits_ = 0;
};

} // namespace encoder
