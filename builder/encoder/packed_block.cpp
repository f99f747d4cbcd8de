#include "builder/encoder/packed_block.h"

#include "builder/bytes/byte_fields.h"
#include "pack/crc32.h"
#include "pack/format.h"
#include "pack/stream_decoder.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

namespace encoder {

namespace {

std::uint32_t BlockCrc(std::span<const std::uint8_t> packed) {
    static std::once_flag tableBuilt;
    std::call_once(tableBuilt, InitCrc32Table);
    return Crc32(packed.data(), static_cast<std::uint32_t>(packed.size()));
}

void CheckDecodes(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> decoded(content.size());
    u32 written = DecodeStream(stream.data(), static_cast<u32>(stream.size()), decoded.data(),
                               static_cast<u32>(decoded.size()));
    if (written != content.size() || !std::ranges::equal(decoded, content)) {
        throw std::logic_error("encoder: a compressed stream of " + std::to_string(content.size()) +
                               " bytes does not decode to its input");
    }
}

// The header's fields, over the packed bytes that follow it in block.
void FillHeader(std::vector<std::uint8_t>& block, std::uint32_t unpackedSize) {
    std::span<const std::uint8_t> packed = std::span(block).subspan(BLOCK_HEADER_SIZE);
    bytes::WriteLe32(block, 0, BLOCK_SIGNATURE);
    bytes::WriteLe32(block, BLOCK_PACKED_SIZE_OFFSET, static_cast<std::uint32_t>(packed.size()));
    bytes::WriteLe32(block, BLOCK_UNPACKED_SIZE_OFFSET, unpackedSize);
    bytes::WriteLe32(block, BLOCK_CRC_OFFSET, BlockCrc(packed));
}

std::vector<std::uint8_t> StoredBlock(std::span<const std::uint8_t> content) {
    std::vector<std::uint8_t> block;
    block.reserve(BLOCK_HEADER_SIZE + content.size());
    block.resize(BLOCK_HEADER_SIZE);
    block.insert(block.end(), content.begin(), content.end());
    FillHeader(block, static_cast<std::uint32_t>(content.size()));
    return block;
}

} // namespace

std::vector<std::uint8_t> MakePackedBlock(std::span<const std::uint8_t> content,
                                          const BlockOptions& options) {
    if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("content of " + std::to_string(content.size()) +
                                " bytes exceeds the 32-bit sizes of a packed block");
    }
    if (options.store || content.empty()) {
        return StoredBlock(content);
    }
    // The stream is written in place after the header, so that the block needs no copy of it, into
    // room for as many bytes as the content: a longer stream is not used, and a shorter one never
    // moves while it grows.
    std::vector<std::uint8_t> block(BLOCK_HEADER_SIZE);
    block.reserve(BLOCK_HEADER_SIZE + content.size());
    AppendStream(block, content, options.encoder);
    std::span<const std::uint8_t> stream = std::span(block).subspan(BLOCK_HEADER_SIZE);
    if (stream.size() >= content.size()) {
        block = {};
        return StoredBlock(content);
    }
    CheckDecodes(stream, content);
    FillHeader(block, static_cast<std::uint32_t>(content.size()));
    // The room left is given back once the check's copy of the content is gone.
    block.shrink_to_fit();
    return block;
}

} // namespace encoder
