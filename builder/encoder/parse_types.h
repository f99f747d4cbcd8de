#pragma once
// What the parsers, their match finders and the stages around them exchange: the matches found,
// what finding them cost, the prices a parse works with and how it reports progress.
#include <cstdint>
#include <functional>

namespace encoder {

// A last offset of 0 stands for none: no copy may repeat it.
inline constexpr std::uint32_t kNoLastOffset = 0;

struct Match {
    std::uint32_t distance;
    std::uint32_t length;
};

// The work of a search: chain steps taken and bytes found equal while measuring matches. Both
// stay within a constant per input byte for any input, which is what keeps encoding linear.
struct SearchWork {
    std::uint64_t chainSteps = 0;
    std::uint64_t matchedBytes = 0;
};

// The settings a parse prices its codes with.
struct CostModel {
    std::uint32_t literalWidth;
    std::uint32_t indexBits;
    std::uint8_t literalBase = 0; // of 7-bit literals
};

// Called with the number of input bytes parsed so far, every few ten thousand bytes.
using ParseProgress = std::function<void(std::uint32_t parsed)>;

} // namespace encoder
