#pragma once
// The compressors compared: the launcher's stream at the encoder's default and highest level, and
// the reference libraries at the settings their users pick for the smallest output. Each one turns
// one member into a standalone compressed form and back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bench {

enum class Codec {
    OursDefault, // encoder::EncodeStream at kDefaultLevel, decoded by DecodeStream
    OursLazyMax, // the same at kMaxLevel - 1, the highest level that parses lazily
    OursMax,     // the same at kMaxLevel, the optimal parse
    Zlib,        // compress2 level 9, zlib format (adler32 checked), decoded by uncompress
    Lz4Hc,       // LZ4_compress_HC at LZ4HC_CLEVEL_MAX, decoded by LZ4_decompress_safe
    Xz,          // lzma_easy_buffer_encode preset 6 with a CRC-64, as `xz -6` writes
    XzExtreme,   // preset 9 with LZMA_PRESET_EXTREME, as `xz -9e` writes
};

inline constexpr std::array kOurCodecs{Codec::OursDefault, Codec::OursLazyMax, Codec::OursMax};
inline constexpr std::array kAllCodecs{Codec::OursDefault, Codec::OursLazyMax, Codec::OursMax,
                                       Codec::Zlib,        Codec::Lz4Hc,       Codec::Xz,
                                       Codec::XzExtreme};
// Sizes only: their decoding is not timed.
inline bool IsXz(Codec codec) {
    return codec == Codec::Xz || codec == Codec::XzExtreme;
}

std::string CodecName(Codec codec);

// Throws std::runtime_error when the library reports a failure.
std::vector<std::uint8_t> Compress(Codec codec, std::span<const std::uint8_t> input);

// Decodes into output, whose size is the original size; returns the number of bytes written, or 0
// when the library reports a failure.
std::size_t Decompress(Codec codec, std::span<const std::uint8_t> compressed,
                       std::span<std::uint8_t> output);

} // namespace bench
