#pragma once
// Fixed-width integers of the payload formats. <stdint.h> is available without a C library.
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t i32;
