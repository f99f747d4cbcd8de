#pragma once
#include "builder/encoder/encoder.h"
#include "tests/encoder/sample_inputs.h"

namespace encoder_test {

// Encodes input and expects the launcher's decoder, given a buffer of exactly the input's size,
// to return its size and give back its bytes. Returns the statistics of the stream.
// Options of a level and a thread count (0: one per core), set member by member.
encoder::EncoderOptions OptionsFor(int level, unsigned threads = 0);

encoder::TokenStats ExpectRoundTrip(const Bytes& input, int level = encoder::kDefaultLevel);

} // namespace encoder_test
