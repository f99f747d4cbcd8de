#pragma once
// A plain decoder of the compressed stream for the fuzzer to hold the launcher's against: one bit
// and one byte at a time, exactly as the format reads, with no concern for speed.
#include <cstdint>

uint32_t ReferenceDecodeStream(const uint8_t* stream, uint32_t streamLength, uint8_t* output,
                               uint32_t capacity);
