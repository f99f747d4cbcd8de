#pragma once
// Forward copies a machine word at a time, for the stored-block path and the decoder's matches.
#include "platform/types.h"

#include <stdint.h>

#define WIDE_COPY_WORD sizeof(uintptr_t)

// Copies count bytes in increasing order, the last few in pieces of 4, 2 and 1. Where the source
// lies at least a word before the destination (or does not overlap it at all), no read reaches a
// byte that the same copy is about to write, so the result is that of a byte-by-byte copy.
inline void CopyForward(u8* to, const u8* from, u32 count) {
    for (; count >= WIDE_COPY_WORD;
         count -= WIDE_COPY_WORD, to += WIDE_COPY_WORD, from += WIDE_COPY_WORD) {
        __builtin_memcpy(to, from, WIDE_COPY_WORD);
    }
    if (WIDE_COPY_WORD > 4 && (count & 4) != 0) {
        __builtin_memcpy(to, from, 4);
        to += 4;
        from += 4;
    }
    if ((count & 2) != 0) {
        __builtin_memcpy(to, from, 2);
        to += 2;
        from += 2;
    }
    if ((count & 1) != 0) {
        *to = *from;
    }
}
