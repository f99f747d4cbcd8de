#pragma once
// On-disk layout of packed blocks and compressed streams, shared by the launcher's reader and the
// builder's writer so that the two cannot drift. All integers are little-endian.
#include "platform/types.h"

// Packed block header.
#define BLOCK_SIGNATURE 0x6B636170u // "pack" read as a little-endian u32
#define BLOCK_HEADER_SIZE 16u
#define BLOCK_PACKED_SIZE_OFFSET 4u
#define BLOCK_UNPACKED_SIZE_OFFSET 8u
#define BLOCK_CRC_OFFSET 12u

// Compressed stream header.
#define STREAM_SIGNATURE 0x434Au // "JC" read as a little-endian u16
#define STREAM_HEADER_SIZE 10u
#define STREAM_DECLARED_SIZE_OFFSET 2u
#define STREAM_CHECKSUM_OFFSET 6u

// On a little-endian machine one unaligned load does it, which the compiler does not always see
// in the byte-wise form.
inline u32 ReadLe32(const u8* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    u32 value;
    __builtin_memcpy(&value, p, sizeof value);
    return value;
#else
    return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
#endif
}

inline u32 ReadLe16(const u8* p) {
    return (u32)p[0] | ((u32)p[1] << 8);
}
