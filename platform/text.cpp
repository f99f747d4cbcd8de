/*
 * Applies the shared buffer templates to 8-bit text and turns numbers into digits, both formatters
 * going through FormatUnsigned.
 */
#include "platform/text.h"

#include "platform/text_buffer.h"

u32 TextLength(const char* text) {
    return BufferTextLength(text);
}

int TextAppend(char* buffer, u32 capacity, const char* tail) {
    return BufferTextAppend(buffer, capacity, tail);
}

int TextCopy(char* buffer, u32 capacity, const char* text) {
    return BufferTextCopy(buffer, capacity, text);
}

int TextEndsWith(const char* text, char c) {
    // The template reads text at once, so null must be caught here.
    return text != 0 && BufferTextEndsWith(text, c);
}

int TextContains(const char* text, char c) {
    for (; *text != 0; text++) {
        if (*text == c) {
            return 1;
        }
    }
    return 0;
}

int TextEndWithBackslash(char* buffer, u32 capacity) {
    return BufferTextEndWithBackslash(buffer, capacity);
}

// Writes the digits of value in the given base, most significant first.
static void FormatUnsigned(u32 value, u32 base, char* out) {
    static const char digits[] = "0123456789ABCDEF";
    char reversed[HEX_TEXT_SIZE + DECIMAL_TEXT_SIZE];
    u32 n = 0;
    // Digits come out lowest first: 26 in base 16 gives A, then 1, turned round below to "1A".
    // Testing last gives zero its one digit.
    do {
        reversed[n++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (u32 i = 0; i < n; i++) {
        out[i] = reversed[n - 1 - i];
    }
    out[n] = 0;
}

void FormatHex(u32 value, char out[HEX_TEXT_SIZE]) {
    FormatUnsigned(value, 16, out);
}

void FormatDecimal(i32 value, char out[DECIMAL_TEXT_SIZE]) {
    if (value < 0) {
        out[0] = '-';
        // Negating as unsigned keeps the lowest value defined: -2147483648 becomes 2147483648,
        // which no i32 holds.
        FormatUnsigned(0u - (u32)value, 10, out + 1);
        return;
    }
    FormatUnsigned((u32)value, 10, out);
}
