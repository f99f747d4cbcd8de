#include "tests/encoder/round_trip.h"

#include "pack/stream_decoder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace encoder_test {

encoder::EncoderOptions OptionsFor(int level, unsigned threads) {
    encoder::EncoderOptions options;
    options.level = level;
    options.threads = threads;
    return options;
}

encoder::TokenStats ExpectRoundTrip(const Bytes& input, int level) {
    encoder::TokenStats stats;
    std::vector<std::uint8_t> stream = encoder::EncodeStream(input, OptionsFor(level), &stats);
    Bytes decoded(input.size() + 1); // never empty, so the decoder gets a real pointer
    u32 written = DecodeStream(stream.data(), static_cast<u32>(stream.size()), decoded.data(),
                               static_cast<u32>(input.size()));
    decoded.resize(input.size());
    EXPECT_EQ(written, input.size());
    // The first differing byte, rather than megabytes of both.
    auto [in, out] = std::ranges::mismatch(input, decoded);
    EXPECT_TRUE(in == input.end()) << "first difference at byte " << (in - input.begin());
    return stats;
}

} // namespace encoder_test
