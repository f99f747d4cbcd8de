#include "builder/encoder/code_costs.h"

namespace encoder {

uint32_t NearDistance(std::span<const uint8_t> input, uint32_t pos) {
    uint32_t reach = pos < STREAM_NEAR_MAX_DISTANCE ? pos : STREAM_NEAR_MAX_DISTANCE;
    for (uint32_t distance = 1; distance <= reach; ++distance) {
        if (input[pos - distance] == input[pos])
            return distance;
    }
    return 0;
}

CopyCoding ChooseCopyCoding(uint32_t length, uint32_t distance, uint32_t lastOffset,
                            uint32_t indexBits) {
    CopyCoding best;
    auto offer = [&best](CopyCode code, uint32_t bits) {
        if (best.code == CopyCode::None || bits < best.bits)
            best = {code, bits};
    };
    if (distance == lastOffset)
        offer(CopyCode::Repeat,
              kMatchPrefixBits + GammaBits(STREAM_REPEAT_GAMMA) + GammaBits(length));
    if (distance <= STREAM_SHORT_MAX_DISTANCE && length <= STREAM_SHORT_MAX_LENGTH)
        offer(CopyCode::Short, kShortMatchBits);
    uint32_t bonus = LengthBonus(distance);
    if (length >= kMinGammaValue + bonus)
        offer(CopyCode::NewOffset,
              kMatchPrefixBits + OffsetBits(distance, indexBits) + GammaBits(length - bonus));
    return best;
}

} // namespace encoder
