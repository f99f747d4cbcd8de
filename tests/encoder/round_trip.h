#pragma once
#include "builder/encoder/encoder.h"
#include "tests/encoder/sample_inputs.h"

namespace encoder_test {

// Encodes input and expects the launcher's decoder, given a buffer of exactly the input's size,
// to return its size and give back its bytes. Returns the statistics of the stream.
encoder::TokenStats ExpectRoundTrip(const Bytes& input, int level = encoder::kDefaultLevel);

} // namespace encoder_test
