#include "builder/encoder/code_costs.h"

namespace encoder {

std::uint32_t NearDistance(std::span<const std::uint8_t> input, std::uint32_t pos) {
    std::uint32_t reach = pos < STREAM_NEAR_MAX_DISTANCE ? pos : STREAM_NEAR_MAX_DISTANCE;
    for (std::uint32_t distance = 1; distance <= reach; ++distance) {
        if (input[pos - distance] == input[pos]) {
            return distance;
        }
    }
    return 0;
}

} // namespace encoder
