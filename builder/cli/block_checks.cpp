/*
 * Examines a packed block and collects what is wrong with it as readable faults in a
 * BlockInspection instead of throwing. InspectBlock works from the outside in: signature, sizes,
 * CRC-32 of the packed bytes, the allocation limit and, for a compressed block, the stream within.
 * Each step relies on the sizes the earlier ones established, so a fault that makes later reads
 * meaningless returns early, while a mere mismatch is noted and the checks go on.
 */
#include "builder/cli/block_checks.h"

#include "builder/cli/launcher_limits.h"
#include "builder/cli/stream_extent.h"
#include "pack/crc32.h"
#include "pack/format.h"
#include "pack/stream_decoder.h"
#include "pack/stream_format.h"

#include <cstdio>
#include <vector>

namespace setup_pack {

namespace {

std::string Hex32(std::uint32_t value) {
    // Room for "0x", eight digits and the terminating zero.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// Expects result.unpackedSize to be non-zero and within kLargestUnpacked, as InspectBlock has made
// sure, because a buffer of that size is allocated here.
void InspectStream(std::span<const std::uint8_t> stream, BlockInspection& result) {
    // The size is tested first because the read takes a bare pointer that carries no length; the
    // header reads further down depend on this test too.
    if (stream.size() < STREAM_HEADER_SIZE || ReadLe16(stream.data()) != STREAM_SIGNATURE) {
        result.stream = StreamCheck::Broken;
        result.faults.push_back("the compressed stream lacks its \"JC\" header");
        return;
    }
    std::uint32_t declared = ReadLe32(stream.data() + STREAM_DECLARED_SIZE_OFFSET);
    // Not a reason to stop: the tokens are still measured against the block header's size, so both
    // faults can be reported for one stream.
    if (declared != result.unpackedSize) {
        result.faults.push_back("the stream declares " + std::to_string(declared) +
                                " bytes but the block header " +
                                std::to_string(result.unpackedSize));
    }
    // The unpacked size is the block's own claim: nothing that large is allocated before the
    // tokens show that the stream fills exactly that much.
    std::optional<std::uint32_t> extent = MeasureStream(stream, result.unpackedSize);
    // An empty optional also compares unequal to a number, so this catches a failed measurement as
    // well as a wrong length. Past this point the stream is known to fill the output buffer
    // exactly.
    if (extent != result.unpackedSize) {
        result.stream = StreamCheck::Broken;
        result.faults.push_back(
            !extent || *extent == 0
                ? "the stream does not decode (it is malformed, truncated or longer than the "
                  "unpacked size)"
                : "the stream decodes to " + std::to_string(*extent) + " bytes instead of " +
                      std::to_string(result.unpackedSize));
        return;
    }
    // The decoder folds a checksum mismatch into its one failure value, but compares only once
    // every byte is written: the output is the whole decode either way, and the checksum it gives
    // is compared here to tell a wrong checksum by its value.
    std::vector<std::uint8_t> output(result.unpackedSize);
    DecodeStream(stream.data(), std::uint32_t(stream.size()), output.data(), result.unpackedSize);
    std::uint32_t expected = ReadLe32(stream.data() + STREAM_CHECKSUM_OFFSET);
    // Zero in the header stands for no checksum, so the stream is reported as Unchecked and not as
    // a mismatch.
    if (expected == 0) {
        result.stream = StreamCheck::Unchecked;
        return;
    }
    std::uint32_t actual = StreamChecksum(output.data(), result.unpackedSize);
    result.stream = actual == expected ? StreamCheck::Holds : StreamCheck::Mismatch;
    if (actual != expected) {
        result.faults.push_back("stream checksum mismatch: the header says " + Hex32(expected) +
                                ", the decoded bytes give " + Hex32(actual));
    }
}

} // namespace

BlockInspection InspectBlock(std::span<const std::uint8_t> block) {
    BlockInspection result;
    if (block.size() < BLOCK_HEADER_SIZE || ReadLe32(block.data()) != BLOCK_SIGNATURE) {
        result.faults.push_back("not a packed block: it lacks the 16-byte \"pack\" header");
        return result;
    }
    result.headerReadable = true;
    result.packedSize = ReadLe32(block.data() + BLOCK_PACKED_SIZE_OFFSET);
    result.unpackedSize = ReadLe32(block.data() + BLOCK_UNPACKED_SIZE_OFFSET);
    // The block has no separate flag for its kind; equal sizes mean stored. With 100 packed and
    // 100 unpacked bytes the body is taken as it is, and with 80 and 100 it is a stream.
    result.kind =
        result.packedSize == result.unpackedSize ? BlockKind::Stored : BlockKind::Compressed;
    std::span<const std::uint8_t> body = block.subspan(BLOCK_HEADER_SIZE);
    // Has to precede first(), whose count must not exceed the span. Bytes beyond the packed size
    // are accepted and ignored: with 110 bytes after the header and a packed size of 100, only the
    // first 100 are checked.
    if (body.size() < result.packedSize) {
        result.faults.push_back("the packed size " + std::to_string(result.packedSize) +
                                " reaches past the end of the resource (" +
                                std::to_string(body.size()) + " bytes after the header)");
        return result;
    }
    std::span<const std::uint8_t> packed = body.first(result.packedSize);
    std::uint32_t expectedCrc = ReadLe32(block.data() + BLOCK_CRC_OFFSET);
    std::uint32_t actualCrc = Crc32(packed.data(), result.packedSize);
    result.crcHolds = actualCrc == expectedCrc;
    // No return here, so a compressed block with a wrong CRC still has its stream inspected and
    // may gain further faults.
    if (!result.crcHolds) {
        result.faults.push_back("CRC-32 mismatch: the header says " + Hex32(expectedCrc) +
                                ", the packed bytes give " + Hex32(actualCrc));
    }
    // The launcher allocates a block's unpacked size in one piece.
    if (result.unpackedSize > kLargestUnpacked) {
        result.faults.push_back("the unpacked size " + std::to_string(result.unpackedSize) +
                                " is more than the launcher can allocate (" +
                                std::to_string(kLargestUnpacked / kMiB) + " MiB)");
        // The stream is marked Broken without being read, which also keeps InspectStream from
        // allocating a size over the limit.
        if (result.kind == BlockKind::Compressed) {
            result.stream = StreamCheck::Broken;
        }
        return result;
    }
    if (result.kind == BlockKind::Compressed && result.unpackedSize != 0) {
        InspectStream(packed, result);
    }
    return result;
}

} // namespace setup_pack
