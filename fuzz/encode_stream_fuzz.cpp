// Any input at any level: the encoder's stream decodes, through the launcher's decoder and with a
// buffer of exactly the input's size, to the input. The first byte picks the level.
#include "builder/encoder/encoder.h"
#include "pack/stream_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    int levels = encoder::kMaxLevel - encoder::kMinLevel + 1;
    encoder::EncoderOptions options;
    options.level = encoder::kMinLevel + data[0] % levels;
    options.threads = 1;
    std::span<const std::uint8_t> input(data + 1, size - 1);
    std::vector<std::uint8_t> stream = encoder::EncodeStream(input, options);
    std::vector<std::uint8_t> decoded(input.size() +
                                      1); // never empty, so the decoder gets a pointer
    u32 written = DecodeStream(stream.data(), static_cast<u32>(stream.size()), decoded.data(),
                               static_cast<u32>(input.size()));
    decoded.resize(input.size());
    if (written != input.size() || !std::equal(decoded.begin(), decoded.end(), input.begin())) {
        std::abort();
    }
    return 0;
}
