#pragma once
// Runs the decoder the way the tests need: from an exactly sized copy of the stream, so that the
// sanitizer sees any read past its end, into a buffer pre-filled with a marker and fenced by guard
// bytes, so that every byte the decoder wrote, and any write past the capacity, shows.
#include "tests/pack/stream_builder.h"

#include <cstdint>

inline constexpr std::uint8_t kUnwritten = 0xEE;

struct Decoded {
    std::uint32_t returned;
    Bytes buffer; // the capacity bytes after decoding
};

// Fails the current test if a guard byte changed.
Decoded Decode(const Bytes& stream, std::uint32_t capacity);

// The buffer a decode should leave: written, then the marker up to capacity.
Bytes Leaves(const Bytes& written, std::uint32_t capacity);
