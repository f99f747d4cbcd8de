#pragma once
// Header fields of the payload formats are little-endian.
#include <cstdint>
#include <vector>

namespace encoder {

inline void AppendLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
    AppendLe16(out, value & 0xFFFFu);
    AppendLe16(out, value >> 16);
}

} // namespace encoder
