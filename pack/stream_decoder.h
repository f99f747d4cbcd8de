#pragma once
// Decoder of the compressed stream: a 10-byte header ("JC", declared size, checksum) and a
// bitstream of 32-bit little-endian words read from the most significant bit.
#include "platform/types.h"

// Decodes the stream of streamLength bytes into output (capacity bytes). Returns the number of
// bytes written, or 0 on failure (a stream that decodes to nothing also gives 0). Never writes
// beyond capacity bytes of output nor reads beyond streamLength bytes of the stream, whatever the
// input; bytes written before a failure stay in the buffer.
u32 DecodeStream(const u8* stream, u32 streamLength, u8* output, u32 capacity);
