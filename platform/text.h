#pragma once
// Zero-terminated 8-bit text in fixed buffers. Nothing here truncates: an append that does not fit
// leaves the buffer as it was and reports 0, because a cut path can name a different file.
#include "platform/types.h"

// Room for "%lX" of any u32 (8 digits) and "%ld" of any i32 (sign and 10 digits), with the zero.
#define HEX_TEXT_SIZE 9
#define DECIMAL_TEXT_SIZE 12

u32 TextLength(const char* text);

// Appends tail to the text in buffer (capacity bytes, terminator included). 1 on success, 0 when
// the result would not fit; the buffer is then unchanged.
int TextAppend(char* buffer, u32 capacity, const char* tail);

// Replaces the content of buffer with text, under the same rule as TextAppend.
int TextCopy(char* buffer, u32 capacity, const char* text);

// 1 when text is present, not empty and its last character is c.
int TextEndsWith(const char* text, char c);

// 1 when c occurs in text.
int TextContains(const char* text, char c);

// Appends "\" unless text already ends in one (or is empty). 0 when it does not fit.
int TextEndWithBackslash(char* buffer, u32 capacity);

// Upper-case hexadecimal without leading zeros or prefix, as "%lX" prints it.
void FormatHex(u32 value, char out[HEX_TEXT_SIZE]);

// Signed decimal, as "%ld" prints it.
void FormatDecimal(i32 value, char out[DECIMAL_TEXT_SIZE]);
