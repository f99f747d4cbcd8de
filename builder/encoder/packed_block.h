#pragma once
// Writer of the launcher's packed blocks: a 16-byte header ("pack", packed size, unpacked size,
// CRC-32 of the packed bytes) followed by the packed bytes. The reader tells a stored block from a
// compressed one only by its two sizes being equal.
#include "builder/encoder/encoder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace encoder {

struct BlockOptions {
    bool store = false; // keep the content as it is, without trying to compress it
    EncoderOptions encoder;
};

// A complete packed block of content. It holds a compressed stream when that is shorter than the
// content; otherwise (and when options.store asks for it, or the content is empty) the content
// itself. A stream exactly as long as its content would read back as stored, so it is not used.
// Every compressed block is decoded again and compared with content before it is returned.
// options.encoder.progress hears of the encoding only, and not at all for a stored-only block.
// Throws std::length_error when content has more bytes than a 32-bit size can count,
// std::invalid_argument for a level outside kMinLevel..kMaxLevel, and std::logic_error should the
// decoded stream differ from content.
std::vector<std::uint8_t> MakePackedBlock(std::span<const std::uint8_t> content,
                                          const BlockOptions& options);

} // namespace encoder
