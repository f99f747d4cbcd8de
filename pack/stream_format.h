#pragma once
// The token grammar of the compressed stream, shared by decoder and encoder.
//
//   1                      literal: literal-width bits, added to the literal base mod 256
//   01 gamma(g=2) gamma(n) repeat match: n bytes from the last offset
//   01 gamma(g>=3) low gamma(n)
//                          new-offset match: offset ((g-3) << index bits) | low,
//                          n + LengthBonus(offset) bytes
//   001 v(4)               v=1 zero byte; v=2..15 one byte from distance v-1;
//                          v=0 then 1: raw runs of 256 bytes, each run followed by a more-bit;
//                          v=0 then 0: literal width 7+w, base read as 8 bits when 7-bit
//   000 d(7) m(2)          d>0 short match of m+2 bytes at distance d; d=0 m=0 end;
//                          d=0 m=1..3 index-bit count read as m+3 bits
// Gamma values start at 1 and take (data bit, continue bit) pairs, so the smallest is 2.
#include "pack/format.h"
#include "platform/types.h"

#define STREAM_INITIAL_INDEX_BITS 8u
#define STREAM_INITIAL_LAST_OFFSET 1u
#define STREAM_RAW_RUN_LENGTH 256u
#define STREAM_NIBBLE_ZERO_BYTE 1u
#define STREAM_NIBBLE_NEAR_FIRST 2u // near copies use v = 2..15 for distances 1..14
#define STREAM_NEAR_MAX_DISTANCE 14u
#define STREAM_SHORT_MAX_DISTANCE 127u
#define STREAM_SHORT_MIN_LENGTH 2u
#define STREAM_SHORT_MAX_LENGTH 5u
#define STREAM_REPEAT_GAMMA 2u
#define STREAM_OFFSET_GAMMA_BASE 3u
// An index-bit code carries the new count in a field of m + 3 bits, 4 to 6 bits wide, so it can
// set any count from 0 to 63. These two are the field widths, not limits of the count.
#define STREAM_MIN_INDEX_BITS 4u
#define STREAM_MAX_INDEX_BITS 6u
#define STREAM_INDEX_CODE_WIDTH_BASE 3u // field width = m + this
// A new-offset match needs a count from 1 to this; only a damaged stream uses 0 or a larger one.
#define STREAM_MAX_USABLE_INDEX_BITS 31u
#define STREAM_LITERAL_MIN_WIDTH 7u // literal width = this + w
#define STREAM_LITERAL_BASE_BITS 8u
#define STREAM_NIBBLE_BITS 4u
#define STREAM_RAW_BYTE_BITS 8u
#define STREAM_SHORT_DISTANCE_BITS 7u
#define STREAM_SHORT_LENGTH_BITS 2u

// Extra length of a new-offset match. The smallest offsets take the largest bonus, the range after
// them none; these thresholds are part of the format.
inline u32 LengthBonus(u32 offset) {
    if (offset < 0x80u) {
        return 4;
    }
    if (offset < 0x27Fu) {
        return 0;
    }
    if (offset < 0x37FFu) {
        return 1;
    }
    if (offset < 0x10000u) {
        return 2;
    }
    return 3;
}

// Checksum of the first size bytes of data: 32-bit little-endian words at 0, 4, 8, ... and, when
// 1 to 3 bytes remain, one more word from size - 4 overlapping the one before. Sizes below 4 take
// no word and give 0.
inline u32 StreamChecksumStep(u32 sum, u32 word) {
    sum += word;
    return sum ^ (((word << 1) | (word >> 31)) + 1u);
}

inline u32 StreamChecksum(const u8* data, u32 size) {
    u32 sum = 0;
    if (size < 4) {
        return 0;
    }
    u32 at = 0;
    for (; size - at >= 4; at += 4) {
        sum = StreamChecksumStep(sum, ReadLe32(data + at));
    }
    if (at != size) {
        sum = StreamChecksumStep(sum, ReadLe32(data + size - 4));
    }
    return sum;
}
