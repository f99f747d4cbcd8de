#pragma once
// The rule of every fixed text buffer here, for 8-bit and wide characters alike: nothing is ever
// cut; an append that does not fit leaves the buffer as it was and reports 0, because a cut path
// can name a different file.
#include "platform/types.h"

template <typename Char> u32 BufferTextLength(const Char* text) {
    u32 n = 0;
    while (text[n] != 0) {
        n++;
    }
    return n;
}

template <typename Char> int BufferTextAppend(Char* buffer, u32 capacity, const Char* tail) {
    u32 start = BufferTextLength(buffer);
    u32 extra = BufferTextLength(tail);
    if (start + extra + 1 > capacity) {
        return 0;
    }
    for (u32 i = 0; i <= extra; i++) {
        buffer[start + i] = tail[i];
    }
    return 1;
}

template <typename Char> int BufferTextCopy(Char* buffer, u32 capacity, const Char* text) {
    if (BufferTextLength(text) + 1 > capacity) {
        return 0;
    }
    buffer[0] = 0;
    return BufferTextAppend(buffer, capacity, text);
}

// 1 when text is not empty and its last character is c.
template <typename Char> int BufferTextEndsWith(const Char* text, Char c) {
    u32 length = BufferTextLength(text);
    return length != 0 && text[length - 1] == c;
}

// Appends a backslash unless text already ends in one (or is empty). 0 when it does not fit.
template <typename Char> int BufferTextEndWithBackslash(Char* buffer, u32 capacity) {
    static const Char backslash[] = {'\\', 0};
    if (buffer[0] == 0 || BufferTextEndsWith(buffer, backslash[0])) {
        return 1;
    }
    return BufferTextAppend(buffer, capacity, backslash);
}

// 1 when text begins with prefix.
template <typename Char> int BufferTextStartsWith(const Char* text, const Char* prefix) {
    for (u32 i = 0; prefix[i] != 0; i++) {
        if (text[i] != prefix[i]) {
            return 0;
        }
    }
    return 1;
}
