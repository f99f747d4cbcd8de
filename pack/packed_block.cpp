#include "pack/packed_block.h"

#include "pack/crc32.h"
#include "pack/format.h"
#include "pack/stream_decoder.h"
#include "pack/wide_copy.h"
#include "platform/memory.h"

// The one unpack buffer of the process and the size of the last successful unpack. The launcher
// has a single thread and frees the buffer before it makes the next, so plain statics suffice.
static u8* g_unpackBuffer = 0;
static u32 g_unpackedSize = 0;

// Equal sizes mean stored bytes; anything else is a compressed stream that must decode to exactly
// the unpacked size. An empty block has nothing to decode, and the decoder's 0 could not tell its
// success from a failure anyway.
static int FillBuffer(const u8* packed, u32 packedSize, u8* buffer, u32 unpackedSize) {
    if (packedSize == unpackedSize) {
        CopyForward(buffer, packed, packedSize);
        return 1;
    }
    return unpackedSize == 0 ||
           DecodeStream(packed, packedSize, buffer, unpackedSize) == unpackedSize;
}

const u8* UnpackBlock(const u8* block, u32 blockLength) {
    ReleaseUnpacked();
    if (block == 0 || blockLength < BLOCK_HEADER_SIZE || ReadLe32(block) != BLOCK_SIGNATURE) {
        return 0;
    }
    u32 packedSize = ReadLe32(block + BLOCK_PACKED_SIZE_OFFSET);
    u32 unpackedSize = ReadLe32(block + BLOCK_UNPACKED_SIZE_OFFSET);
    const u8* packed = block + BLOCK_HEADER_SIZE;
    if (blockLength - BLOCK_HEADER_SIZE < packedSize ||
        Crc32(packed, packedSize) != ReadLe32(block + BLOCK_CRC_OFFSET)) {
        return 0;
    }
    u8* buffer = (u8*)AllocateZeroed(unpackedSize);
    if (buffer == 0) {
        return 0;
    }
    if (!FillBuffer(packed, packedSize, buffer, unpackedSize)) {
        ReleaseZeroed(buffer);
        return 0;
    }
    g_unpackBuffer = buffer;
    g_unpackedSize = unpackedSize;
    return buffer;
}

u32 UnpackedSize() {
    return g_unpackedSize;
}

void ReleaseUnpacked() {
    if (g_unpackBuffer != 0) {
        ReleaseZeroed(g_unpackBuffer);
        g_unpackBuffer = 0;
    }
}
