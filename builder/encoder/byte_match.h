#pragma once
// The byte-level pieces both match finders are built from: word loads, hashes of short prefixes
// and the length of agreement between two places.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace encoder {

inline constexpr std::uint32_t kNoPosition =
    UINT32_MAX; // inputs hold fewer than 2^32 - 1 positions
inline constexpr std::uint32_t kPairBytes = 2;
inline constexpr std::uint32_t kTripleBytes = 3;
inline constexpr std::uint32_t kPrefix4Bytes = 4;
inline constexpr std::uint32_t kPrefix8Bytes = 8;
inline constexpr std::uint32_t kPairCount = 1u << 16;
inline constexpr std::uint32_t kTripleHashBits = 16;
inline constexpr std::uint32_t kHashMultiplier = 2654435761u;
inline constexpr std::uint64_t kWideHashMultiplier = 0x9E3779B97F4A7C15u;
// The hash heads grow with the input so that small inputs stay cheap and large ones keep chains
// short where the data does not repeat.
inline constexpr std::uint32_t kMinHashBits = 10;
inline constexpr std::uint32_t kMaxHashBits = 22;
// Match lengths count equal bytes from the lowest address, i.e. the low-order end of a loaded word.
static_assert(std::endian::native == std::endian::little);

template <typename Word> Word Load(const std::uint8_t* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t HashBitsFor(std::size_t size) {
    auto bits = static_cast<std::uint32_t>(std::bit_width(size));
    return std::clamp(bits, kMinHashBits, kMaxHashBits);
}

inline std::uint32_t PairIndex(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}

inline std::uint32_t TripleHash(const std::uint8_t* p) {
    std::uint32_t prefix = p[0] | (p[1] << 8) | (p[2] << 16);
    return (prefix * kHashMultiplier) >> (32 - kTripleHashBits);
}

inline std::uint32_t Prefix4Hash(const std::uint8_t* p, std::uint32_t hashBits) {
    return (Load<std::uint32_t>(p) * kHashMultiplier) >> (32 - hashBits);
}

inline std::uint32_t Prefix8Hash(const std::uint8_t* p, std::uint32_t hashBits) {
    return static_cast<std::uint32_t>((Load<std::uint64_t>(p) * kWideHashMultiplier) >>
                                      (64 - hashBits));
}

// Number of equal bytes at here and there, at most limit.
inline std::uint32_t EqualBytes(const std::uint8_t* here, const std::uint8_t* there,
                                std::uint32_t limit) {
    std::uint32_t length = 0;
    while (length + sizeof(std::uint64_t) <= limit) {
        std::uint64_t difference =
            Load<std::uint64_t>(here + length) ^ Load<std::uint64_t>(there + length);
        if (difference != 0) {
            return length + static_cast<std::uint32_t>(std::countr_zero(difference) / 8);
        }
        length += sizeof(std::uint64_t);
    }
    while (length < limit && here[length] == there[length]) {
        ++length;
    }
    return length;
}

} // namespace encoder
