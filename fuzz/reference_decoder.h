#pragma once
// A plain decoder of the compressed stream for the fuzzer to hold the launcher's against: one bit
// and one byte at a time, exactly as the format reads, with no concern for speed.
#include <cstdint>

std::uint32_t ReferenceDecodeStream(const std::uint8_t* stream, std::uint32_t streamLength,
                                    std::uint8_t* output, std::uint32_t capacity);
