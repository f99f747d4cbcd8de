#pragma once
// What a packed block resource holds and whether each of its checks holds, found without the
// launcher's unpack buffer so that every fault can be told apart and named.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace setup_pack {

enum class BlockKind { Stored, Compressed };

enum class StreamCheck {
    NotApplicable, // a stored block, or a block whose header cannot be read
    Holds,
    Mismatch,  // decodes fully, but the checksum of the result differs from the header's
    Unchecked, // the header's checksum field is 0, which switches the check off
    Broken,    // the stream does not decode to exactly the unpacked size
};

struct BlockInspection {
    bool headerReadable = false; // 16 bytes with the signature
    BlockKind kind = BlockKind::Stored;
    std::uint32_t packedSize = 0;
    std::uint32_t unpackedSize = 0;
    bool crcHolds = false;
    StreamCheck stream = StreamCheck::NotApplicable;
    // One sentence per fault, empty for a sound block.
    std::vector<std::string> faults;

    bool Sound() const { return faults.empty(); }
};

// Checks the whole block: header, packed bytes within the resource, CRC-32, and for a compressed
// block the stream header, a full decode to exactly the unpacked size and the stream checksum.
// Needs InitCrc32Table to have run.
BlockInspection InspectBlock(std::span<const std::uint8_t> block);

} // namespace setup_pack
