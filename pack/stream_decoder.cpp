#include "pack/stream_decoder.h"

#include "pack/format.h"
#include "pack/stream_format.h"

// The bit register keeps the unread bits of the current word at its top, followed by one sentinel
// 1 bit. When a shift leaves it empty, the sentinel has just gone out and the next word is due.
// Starting with the sentinel alone makes the first read load the first word.
#define BIT_REGISTER_SENTINEL_ONLY 0x80000000u

// The reader macros below work on the locals of DecodeStream and jump to its one failure exit;
// keeping them as macros is what lets the bit reader cost one shift per bit and no call.
#define NEXT_BIT(bit)                                                                              \
    do {                                                                                           \
        (bit) = bits >> 31;                                                                        \
        bits <<= 1;                                                                                \
        if (bits == 0) {                                                                           \
            if (streamLength - in < 4)                                                             \
                goto fail;                                                                         \
            u32 word_ = ReadLe32(stream + in);                                                     \
            in += 4;                                                                               \
            (bit) = word_ >> 31;                                                                   \
            bits = (word_ << 1) | 1u;                                                              \
        }                                                                                          \
    } while (0)

#define READ_BITS(value, count)                                                                    \
    do {                                                                                           \
        (value) = 0;                                                                               \
        for (u32 left_ = (count); left_ != 0; left_--) {                                           \
            u32 bit_;                                                                              \
            NEXT_BIT(bit_);                                                                        \
            (value) = ((value) << 1) | bit_;                                                       \
        }                                                                                          \
    } while (0)

#define READ_GAMMA(value)                                                                          \
    do {                                                                                           \
        u32 more_;                                                                                 \
        (value) = 1;                                                                               \
        do {                                                                                       \
            u32 bit_;                                                                              \
            NEXT_BIT(bit_);                                                                        \
            NEXT_BIT(more_);                                                                       \
            (value) = ((value) << 1) | bit_;                                                       \
        } while (more_ != 0);                                                                      \
    } while (0)

#define PUT_BYTE(value)                                                                            \
    do {                                                                                           \
        if (out == capacity)                                                                       \
            goto fail;                                                                             \
        output[out++] = (u8)(value);                                                               \
    } while (0)

#define COPY_MATCH(distance, length)                                                               \
    do {                                                                                           \
        if (!CopyMatch(output, capacity, &out, (distance), (length)))                              \
            goto fail;                                                                             \
    } while (0)

// Copies length bytes from distance bytes back, each byte available as the source of the next.
// A copy that would cross the capacity writes the bytes that fit and fails, as a byte-by-byte copy
// would. Where the distance is at least a word, no word read overlaps the bytes it is about to
// write, so copying a word at a time gives the same bytes.
static inline int CopyMatch(u8* output, u32 capacity, u32* position, u32 distance, u32 length) {
    u32 at = *position;
    if (distance == 0 || distance > at)
        return 0;
    u32 room = capacity - at;
    u32 count = length < room ? length : room;
    u8* to = output + at;
    const u8* from = to - distance;
    u32 left = count;
    if (distance >= sizeof(u32)) {
        for (; left >= sizeof(u32); left -= sizeof(u32), to += sizeof(u32), from += sizeof(u32))
            __builtin_memcpy(to, from, sizeof(u32));
    }
    for (; left != 0; left--)
        *to++ = *from++;
    *position = at + count;
    return count == length;
}

// The checksum covers the first declared-size bytes of the buffer, written or not.
static int ChecksumMatches(const u8* stream, const u8* output, u32 capacity) {
    u32 expected = ReadLe32(stream + STREAM_CHECKSUM_OFFSET);
    if (expected == 0)
        return 1;
    u32 declaredSize = ReadLe32(stream + STREAM_DECLARED_SIZE_OFFSET);
    return declaredSize <= capacity && StreamChecksum(output, declaredSize) == expected;
}

u32 DecodeStream(const u8* stream, u32 streamLength, u8* output, u32 capacity) {
    if (stream == 0 || output == 0 || streamLength < STREAM_HEADER_SIZE ||
        ReadLe16(stream) != STREAM_SIGNATURE)
        return 0;
    u32 bits = BIT_REGISTER_SENTINEL_ONLY;
    u32 in = STREAM_HEADER_SIZE;
    u32 out = 0;
    u32 lastOffset = STREAM_INITIAL_LAST_OFFSET;
    u32 indexBits = STREAM_INITIAL_INDEX_BITS;
    u32 literalWidth = 0; // no literal-width code yet
    u32 literalBase = 0;
    for (;;) {
        u32 bit, value, length;
        NEXT_BIT(bit);
        if (bit != 0) {
            if (literalWidth == 0)
                goto fail;
            READ_BITS(value, literalWidth);
            PUT_BYTE(value + literalBase);
            continue;
        }
        NEXT_BIT(bit);
        if (bit != 0) {
            READ_GAMMA(value);
            if (value == STREAM_REPEAT_GAMMA) {
                READ_GAMMA(length);
                COPY_MATCH(lastOffset, length);
                continue;
            }
            if (indexBits == 0 || indexBits > STREAM_MAX_USABLE_INDEX_BITS)
                goto fail;
            u32 low;
            READ_BITS(low, indexBits);
            lastOffset = ((value - STREAM_OFFSET_GAMMA_BASE) << indexBits) | low;
            READ_GAMMA(length);
            COPY_MATCH(lastOffset, length + LengthBonus(lastOffset));
            continue;
        }
        NEXT_BIT(bit);
        if (bit != 0) {
            READ_BITS(value, STREAM_NIBBLE_BITS);
            if (value == STREAM_NIBBLE_ZERO_BYTE) {
                PUT_BYTE(0);
            } else if (value >= STREAM_NIBBLE_NEAR_FIRST) {
                COPY_MATCH(value - STREAM_NIBBLE_NEAR_FIRST + 1, 1);
            } else {
                NEXT_BIT(bit);
                if (bit != 0) {
                    do {
                        for (u32 left = STREAM_RAW_RUN_LENGTH; left != 0; left--) {
                            READ_BITS(value, STREAM_RAW_BYTE_BITS);
                            PUT_BYTE(value);
                        }
                        NEXT_BIT(bit);
                    } while (bit != 0);
                } else {
                    NEXT_BIT(bit);
                    literalWidth = STREAM_LITERAL_MIN_WIDTH + bit;
                    literalBase = 0;
                    if (bit == 0)
                        READ_BITS(literalBase, STREAM_LITERAL_BASE_BITS);
                }
            }
            continue;
        }
        u32 distance;
        READ_BITS(distance, STREAM_SHORT_DISTANCE_BITS);
        READ_BITS(length, STREAM_SHORT_LENGTH_BITS);
        if (distance != 0) {
            lastOffset = distance;
            COPY_MATCH(distance, length + STREAM_SHORT_MIN_LENGTH);
        } else if (length != 0) {
            READ_BITS(indexBits, length + STREAM_INDEX_CODE_WIDTH_BASE);
        } else {
            break;
        }
    }
    if (!ChecksumMatches(stream, output, capacity))
        goto fail;
    return out;
fail:
    return 0;
}
