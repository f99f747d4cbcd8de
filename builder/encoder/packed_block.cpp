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

std::vector<std::uint8_t> Block(std::span<const std::uint8_t> packed, std::uint32_t unpackedSize) {
    std::vector<std::uint8_t> block;
    block.reserve(BLOCK_HEADER_SIZE + packed.size());
    bytes::AppendLe32(block, BLOCK_SIGNATURE);
    bytes::AppendLe32(block, static_cast<std::uint32_t>(packed.size()));
    bytes::AppendLe32(block, unpackedSize);
    bytes::AppendLe32(block, BlockCrc(packed));
    block.insert(block.end(), packed.begin(), packed.end());
    return block;
}

} // namespace

std::vector<std::uint8_t> MakePackedBlock(std::span<const std::uint8_t> content,
                                          const BlockOptions& options) {
    if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("content of " + std::to_string(content.size()) +
                                " bytes exceeds the 32-bit sizes of a packed block");
    }
    auto size = static_cast<std::uint32_t>(content.size());
    if (options.store || content.empty()) {
        return Block(content, size);
    }
    std::vector<std::uint8_t> stream = EncodeStream(content, options.encoder);
    if (stream.size() >= content.size()) {
        return Block(content, size);
    }
    CheckDecodes(stream, content);
    return Block(stream, size);
}

} // namespace encoder
