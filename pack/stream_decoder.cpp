#include "pack/stream_decoder.h"

#include "pack/format.h"
#include "pack/stream_format.h"
#include "pack/wide_copy.h"

// The bit reader keeps the `count` unread bits at the top of `bits`, zeros below them; the
// register is a machine word, so on a 64-bit machine it holds the next stream word as well. At each
// token the register takes in the next word when it has room for one, and a take of n bits (1 to
// 31) shifts them out at once. A take that finds fewer bits loads the next word itself, and fails
// when there is none: that is exactly where a reader going bit by bit would run out, so a
// truncated stream fails at the same token and leaves the same bytes written. Each take stays
// within one token, for the same reason.
//
// The macros work on the locals of DecodeStream and jump to its one failure exit; as macros they
// cost no call, whatever the optimisation level, and keep the reader's state in registers.
typedef uintptr_t BitRegister;
#define REGISTER_BITS (8 * sizeof(BitRegister))
#define WORD_BITS 32u

#define LOAD_WORD(word)                                                                            \
    do {                                                                                           \
        if (streamLength - in < 4)                                                                 \
            goto fail;                                                                             \
        (word) = ReadLe32(stream + in);                                                            \
        in += 4;                                                                                   \
    } while (0)

#define REFILL()                                                                                   \
    do {                                                                                           \
        if (count <= REGISTER_BITS - WORD_BITS && streamLength - in >= 4) {                        \
            bits |= (BitRegister)ReadLe32(stream + in) << (REGISTER_BITS - WORD_BITS - count);     \
            in += 4;                                                                               \
            count += WORD_BITS;                                                                    \
        }                                                                                          \
    } while (0)

#define TAKE(value, n)                                                                             \
    do {                                                                                           \
        u32 n_ = (n);                                                                              \
        if (count >= n_) {                                                                         \
            (value) = (u32)(bits >> (REGISTER_BITS - n_));                                         \
            bits <<= n_;                                                                           \
            count -= n_;                                                                           \
        } else {                                                                                   \
            u32 word_, rest_ = n_ - count;                                                         \
            LOAD_WORD(word_);                                                                      \
            (value) = (u32)(bits >> (REGISTER_BITS - n_)) | (word_ >> (WORD_BITS - rest_));        \
            bits = (BitRegister)word_ << (REGISTER_BITS - WORD_BITS + rest_);                      \
            count = WORD_BITS - rest_;                                                             \
        }                                                                                          \
    } while (0)

// Gamma values come as (data bit, continue bit) pairs. GAMMA_TAIL goes on from a value whose last
// continue bit is `more`. When the register holds the whole rest, the first 0 among its continue
// bits (every second bit, from the second) ends it and its data bits are gathered by halving
// steps, with no branch per pair; otherwise the pairs are taken two bits at a time.
#define GAMMA_CONTINUE_BITS 0x55555555u
#define GAMMA_TAIL(value, more)                                                                    \
    do {                                                                                           \
        u32 top_ = (u32)(bits >> (REGISTER_BITS - WORD_BITS));                                     \
        u32 ends_ = ~top_ & GAMMA_CONTINUE_BITS;                                                   \
        u32 used_ = ends_ != 0 ? (u32)__builtin_clz(ends_) + 1 : 32;                               \
        if ((more) != 0 && used_ <= count && used_ < 32) {                                         \
            u32 data_ = (top_ >> 1) & GAMMA_CONTINUE_BITS;                                         \
            data_ = (data_ | (data_ >> 1)) & 0x33333333u;                                          \
            data_ = (data_ | (data_ >> 2)) & 0x0F0F0F0Fu;                                          \
            data_ = (data_ | (data_ >> 4)) & 0x00FF00FFu;                                          \
            data_ = (data_ | (data_ >> 8)) & 0x0000FFFFu;                                          \
            (value) = ((value) << (used_ / 2)) | (data_ >> (16 - used_ / 2));                      \
            bits <<= used_;                                                                        \
            count -= used_;                                                                        \
            (more) = 0;                                                                            \
        }                                                                                          \
        while ((more) != 0) {                                                                      \
            u32 pair_;                                                                             \
            TAKE(pair_, 2);                                                                        \
            (value) = ((value) << 1) | (pair_ >> 1);                                               \
            (more) = pair_ & 1;                                                                    \
        }                                                                                          \
    } while (0)

#define READ_GAMMA(value)                                                                          \
    do {                                                                                           \
        u32 more_ = 1;                                                                             \
        (value) = 1;                                                                               \
        GAMMA_TAIL(value, more_);                                                                  \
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
// would. A distance shorter than a word repeats a pattern of that period; once a word's worth of
// it is written, the same bytes stand a whole number of periods back at a distance of a word or
// more, from where the rest is copied a word at a time; a short copy at such a distance goes byte
// by byte.
static int CopyMatch(u8* output, u32 capacity, u32* position, u32 distance, u32 length) {
    u32 at = *position;
    if (distance == 0 || distance > at) {
        return 0;
    }
    u32 room = capacity - at;
    u32 count = length < room ? length : room;
    u8* to = output + at;
    const u8* from = to - distance;
    u32 copied = count;
    if (distance < WIDE_COPY_WORD) {
        if (count < 2 * WIDE_COPY_WORD) {
            for (; count != 0; count--) {
                *to++ = *from++;
            }
        } else {
            u32 period = distance;
            while (period < WIDE_COPY_WORD) {
                period += distance;
            }
            for (u32 ahead = period - distance; ahead != 0; ahead--, count--) {
                *to++ = *from++;
            }
            from = to - period;
        }
    }
    CopyForward(to, from, count);
    *position = at + copied;
    return copied == length;
}

// The checksum covers the first declared-size bytes of the buffer, written or not.
static int ChecksumMatches(const u8* stream, const u8* output, u32 capacity) {
    u32 expected = ReadLe32(stream + STREAM_CHECKSUM_OFFSET);
    if (expected == 0) {
        return 1;
    }
    u32 declaredSize = ReadLe32(stream + STREAM_DECLARED_SIZE_OFFSET);
    return declaredSize <= capacity && StreamChecksum(output, declaredSize) == expected;
}

// A literal is taken together with its prefix bit, which stands just above the literal's value;
// the bias takes that bit off again along with adding the base (mod 256). Until the first
// literal-width code the take is 0 and a literal fails.
#define LITERAL_TAKE(width) (1u + (width))
#define LITERAL_BIAS(width, base) ((base) - (1u << (width)))

u32 DecodeStream(const u8* stream, u32 streamLength, u8* output, u32 capacity) {
    if (stream == 0 || output == 0 || streamLength < STREAM_HEADER_SIZE ||
        ReadLe16(stream) != STREAM_SIGNATURE) {
        return 0;
    }
    BitRegister bits = 0;
    u32 count = 0;
    u32 in = STREAM_HEADER_SIZE;
    u32 out = 0;
    u32 lastOffset = STREAM_INITIAL_LAST_OFFSET;
    u32 indexBits = STREAM_INITIAL_INDEX_BITS;
    u32 literalTake = 0;
    u32 literalBias = 0;
    for (;;) {
        u32 value, length;
        REFILL();
        if ((bits >> (REGISTER_BITS - 1)) != 0) {
            if (literalTake == 0) {
                goto fail;
            }
            TAKE(value, literalTake);
            PUT_BYTE(value + literalBias);
            continue;
        }
        // The first bit is 0; the next two finish the prefix or begin the gamma that follows 01.
        u32 prefix;
        TAKE(prefix, 3);
        if (prefix >= 2) {
            u32 more;
            value = 2 | (prefix & 1);
            TAKE(more, 1);
            GAMMA_TAIL(value, more);
            // A repeat match keeps the last offset; a new offset brings its length bonus.
            u32 distance = lastOffset, bonus = 0;
            if (value != STREAM_REPEAT_GAMMA) {
                if (indexBits == 0 || indexBits > STREAM_MAX_USABLE_INDEX_BITS) {
                    goto fail;
                }
                u32 low;
                TAKE(low, indexBits);
                distance = ((value - STREAM_OFFSET_GAMMA_BASE) << indexBits) | low;
                bonus = LengthBonus(distance);
            }
            READ_GAMMA(length);
            lastOffset = distance;
            COPY_MATCH(distance, length + bonus);
            continue;
        }
        if (prefix == 1) {
            TAKE(value, STREAM_NIBBLE_BITS);
            if (value == STREAM_NIBBLE_ZERO_BYTE) {
                PUT_BYTE(0);
            } else if (value >= STREAM_NIBBLE_NEAR_FIRST) {
                u32 distance = value - STREAM_NIBBLE_NEAR_FIRST + 1;
                if (distance > out) {
                    goto fail;
                }
                u8 near = output[out - distance];
                PUT_BYTE(near);
            } else {
                u32 bit;
                TAKE(bit, 1);
                if (bit != 0) {
                    do {
                        for (u32 left = STREAM_RAW_RUN_LENGTH; left != 0; left--) {
                            TAKE(value, STREAM_RAW_BYTE_BITS);
                            PUT_BYTE(value);
                        }
                        TAKE(bit, 1);
                    } while (bit != 0);
                } else {
                    u32 base = 0;
                    TAKE(bit, 1);
                    if (bit == 0) {
                        TAKE(base, STREAM_LITERAL_BASE_BITS);
                    }
                    literalTake = LITERAL_TAKE(STREAM_LITERAL_MIN_WIDTH + bit);
                    literalBias = LITERAL_BIAS(STREAM_LITERAL_MIN_WIDTH + bit, base);
                }
            }
            continue;
        }
        // Distance and length of a short match, or the control codes, in one take.
        TAKE(value, STREAM_SHORT_DISTANCE_BITS + STREAM_SHORT_LENGTH_BITS);
        u32 distance = value >> STREAM_SHORT_LENGTH_BITS;
        length = value & ((1u << STREAM_SHORT_LENGTH_BITS) - 1);
        if (distance != 0) {
            lastOffset = distance;
            COPY_MATCH(distance, length + STREAM_SHORT_MIN_LENGTH);
        } else if (length != 0) {
            TAKE(indexBits, length + STREAM_INDEX_CODE_WIDTH_BASE);
        } else {
            break;
        }
    }
    if (!ChecksumMatches(stream, output, capacity)) {
        goto fail;
    }
    return out;
fail:
    return 0;
}
