// The distance of a single byte's near copy: the nearest of the 14 bytes before it that equals
// it, whatever the position and however often the byte recurs.
#include "builder/encoder/code_costs.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace encoder_test {
namespace {

std::uint32_t NearestEqualByte(const std::vector<std::uint8_t>& bytes, std::uint32_t pos) {
    for (std::uint32_t distance = 1; distance <= STREAM_NEAR_MAX_DISTANCE && distance <= pos;
         ++distance) {
        if (bytes[pos - distance] == bytes[pos]) {
            return distance;
        }
    }
    return 0;
}

TEST(NearDistanceTest, IsTheNearestEqualByteWithinReachAtEveryPosition) {
    // Two symbols recur within a byte or two; 20 at every distance; 256 mostly not at all.
    for (std::uint32_t symbols : {2u, 20u, 256u}) {
        std::mt19937 random(symbols);
        std::uniform_int_distribution<std::uint32_t> symbol(0, symbols - 1);
        std::vector<std::uint8_t> bytes(1 << 14);
        for (std::uint8_t& byte : bytes) {
            // The high symbols show that no byte's top bit spills into the next one's comparison.
            byte = static_cast<std::uint8_t>(0xFF - symbol(random));
        }
        for (std::uint32_t pos = 0; pos < bytes.size(); ++pos) {
            ASSERT_EQ(encoder::NearDistance(bytes, pos), NearestEqualByte(bytes, pos))
                << symbols << " symbols, position " << pos;
        }
    }
}

} // namespace
} // namespace encoder_test
