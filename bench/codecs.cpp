/*
 * Puts the launcher's own stream format, zlib, LZ4 and xz behind one pair of functions, chosen by
 * a Codec value. Compress and Decompress dispatch to one helper per library, which adapts that
 * library's size types, buffer rules and error codes. On the way in, a library failure becomes an
 * exception; on the way out it becomes a byte count of 0, which a caller must compare with the
 * expected size. The helpers share nothing but constants, so members can be processed on several
 * threads at once.
 */
#include "bench/codecs.h"

#include "builder/encoder/encoder.h"
#include "pack/stream_decoder.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <stdexcept>
#include <zlib.h>

namespace bench {

namespace {

// These settings feed both the compressors and CodecName, so a changed level also changes the
// label in benchmark names and tables.
constexpr int kZlibLevel = 9;
constexpr int kLz4HcLevel = LZ4HC_CLEVEL_MAX;
constexpr std::uint32_t kXzPreset = 6;
constexpr std::uint32_t kXzExtremePreset = 9;

// Meant for the Ours codecs only: the default branch serves OursMax, but would also give the
// highest level to any other codec.
int OurLevel(Codec codec) {
    switch (codec) {
    case Codec::OursDefault:
        return encoder::kDefaultLevel;
    case Codec::OursLazyMax:
        return encoder::kMaxLevel - 1;
    default:
        return encoder::kMaxLevel;
    }
}

std::vector<std::uint8_t> CompressOurs(int level, std::span<const std::uint8_t> input) {
    encoder::EncoderOptions options;
    options.level = level;
    options.threads = 1; // the members are compressed in parallel already; the stream is the same
    return encoder::EncodeStream(input, options);
}

std::vector<std::uint8_t> CompressZlib(std::span<const std::uint8_t> input) {
    // compressBound is zlib's worst case for this input size, so incompressible data cannot run
    // out of room.
    std::vector<std::uint8_t> output(compressBound(input.size()));
    // Passed in as the capacity of output and overwritten by compress2 with the bytes actually
    // used, to which the buffer is then cut.
    uLongf size = output.size();
    if (compress2(output.data(), &size, input.data(), input.size(), kZlibLevel) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    output.resize(size);
    return output;
}

std::vector<std::uint8_t> CompressLz4Hc(std::span<const std::uint8_t> input) {
    const int inputSize = static_cast<int>(input.size());
    // LZ4 counts in int. For an input above LZ4_MAX_INPUT_SIZE the bound is 0, which leaves the
    // compressor no room, so it returns 0 and the check below throws.
    std::vector<std::uint8_t> output(LZ4_compressBound(inputSize));
    const int size = LZ4_compress_HC(reinterpret_cast<const char*>(input.data()),
                                     reinterpret_cast<char*>(output.data()), inputSize,
                                     static_cast<int>(output.size()), kLz4HcLevel);
    if (size <= 0) {
        throw std::runtime_error("LZ4_compress_HC failed");
    }
    output.resize(size);
    return output;
}

std::vector<std::uint8_t> CompressXz(std::uint32_t preset, std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> output(lzma_stream_buffer_bound(input.size()));
    // liblzma takes this as the position to write at and advances it past the encoded stream, so
    // it must start at 0 and ends as the compressed size.
    std::size_t size = 0;
    if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, input.data(), input.size(),
                                output.data(), &size, output.size()) != LZMA_OK) {
        throw std::runtime_error("lzma_easy_buffer_encode failed");
    }
    output.resize(size);
    return output;
}

std::size_t DecompressOurs(std::span<const std::uint8_t> compressed,
                           std::span<std::uint8_t> output) {
    return DecodeStream(compressed.data(), static_cast<u32>(compressed.size()), output.data(),
                        static_cast<u32>(output.size()));
}

std::size_t DecompressZlib(std::span<const std::uint8_t> compressed,
                           std::span<std::uint8_t> output) {
    // In: the room in output. Out: the bytes written. A stream that would need more room than the
    // original size makes uncompress fail, which is returned as 0.
    uLongf size = output.size();
    if (uncompress(output.data(), &size, compressed.data(), compressed.size()) != Z_OK) {
        return 0;
    }
    return size;
}

std::size_t DecompressLz4(std::span<const std::uint8_t> compressed,
                          std::span<std::uint8_t> output) {
    const int size = LZ4_decompress_safe(
        reinterpret_cast<const char*>(compressed.data()), reinterpret_cast<char*>(output.data()),
        static_cast<int>(compressed.size()), static_cast<int>(output.size()));
    // LZ4 reports malformed input as a negative number; mapping it to 0 keeps it from turning into
    // a huge size_t.
    return size < 0 ? 0 : static_cast<std::size_t>(size);
}

std::size_t DecompressXz(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> output) {
    // The largest value switches off liblzma's memory limit, so decoding cannot fail on a limit
    // for the large dictionary of the higher preset.
    std::uint64_t memoryLimit = UINT64_MAX;
    std::size_t inputPosition = 0;
    std::size_t outputPosition = 0;
    if (lzma_stream_buffer_decode(&memoryLimit, 0, nullptr, compressed.data(), &inputPosition,
                                  compressed.size(), output.data(), &outputPosition,
                                  output.size()) != LZMA_OK) {
        return 0;
    }
    return outputPosition;
}

} // namespace

// The result is part of the benchmark names by which the ratio table finds its rates, as well as a
// column header. With the constants above, Zlib gives "zlib-9" and XzExtreme "xz-9e".
std::string CodecName(Codec codec) {
    switch (codec) {
    case Codec::OursDefault:
    case Codec::OursLazyMax:
    case Codec::OursMax:
        return "ours-" + std::to_string(OurLevel(codec));
    case Codec::Zlib:
        return "zlib-" + std::to_string(kZlibLevel);
    case Codec::Lz4Hc:
        return "lz4hc-" + std::to_string(kLz4HcLevel);
    case Codec::Xz:
        return "xz-" + std::to_string(kXzPreset);
    case Codec::XzExtreme:
        return "xz-" + std::to_string(kXzExtremePreset) + "e";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a newly added codec.
    throw std::logic_error("unknown codec");
}

std::vector<std::uint8_t> Compress(Codec codec, std::span<const std::uint8_t> input) {
    switch (codec) {
    case Codec::OursDefault:
    case Codec::OursLazyMax:
    case Codec::OursMax:
        return CompressOurs(OurLevel(codec), input);
    case Codec::Zlib:
        return CompressZlib(input);
    case Codec::Lz4Hc:
        return CompressLz4Hc(input);
    case Codec::Xz:
        return CompressXz(kXzPreset, input);
    case Codec::XzExtreme:
        // LZMA_PRESET_EXTREME is a flag bit, combined with the preset number in a single argument.
        return CompressXz(kXzExtremePreset | LZMA_PRESET_EXTREME, input);
    }
    throw std::logic_error("unknown codec");
}

std::size_t Decompress(Codec codec, std::span<const std::uint8_t> compressed,
                       std::span<std::uint8_t> output) {
    switch (codec) {
    case Codec::OursDefault:
    case Codec::OursLazyMax:
    case Codec::OursMax:
        return DecompressOurs(compressed, output);
    case Codec::Zlib:
        return DecompressZlib(compressed, output);
    case Codec::Lz4Hc:
        return DecompressLz4(compressed, output);
    // One decoder serves both presets, because an xz stream records the filter settings it needs.
    case Codec::Xz:
    case Codec::XzExtreme:
        return DecompressXz(compressed, output);
    }
    throw std::logic_error("unknown codec");
}

} // namespace bench
