#pragma once
// Fixed, zero-filled memory for the unpack buffer: GlobalAlloc(GPTR) on Windows, the C library
// natively. Bytes nobody writes read as zero, which the packed-block code relies on.
#include "platform/types.h"

// A block of size bytes, all zero; null when the memory cannot be had. A size of 0 gives a valid
// pointer that must still be released.
void* AllocateZeroed(u32 size);

// Gives back a block from AllocateZeroed; null is ignored.
void ReleaseZeroed(void* block);
