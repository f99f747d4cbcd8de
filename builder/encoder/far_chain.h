#pragma once
// Earlier occurrences of 8-byte prefixes anywhere in an input: for each position, the one before it
// whose prefix hashes alike. Built once for the whole input and only read afterwards, so the
// segments parsed on separate threads share it, and each finds long matches as far back as the
// input reaches while its own tree covers only the nearer history.
#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

class FarChain {
  public:
    explicit FarChain(std::span<const uint8_t> input);

    // The last earlier position whose prefix hashes like pos's, or kNoPosition.
    uint32_t Previous(uint32_t pos) const { return previous_[pos]; }

  private:
    std::vector<uint32_t> previous_;
};

} // namespace encoder
