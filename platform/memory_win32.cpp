/*
 * Zeroed blocks from GlobalAlloc, whose fixed handles serve directly as pointers.
 */
#include "platform/memory.h"
#include "platform/win32.h"

void* AllocateZeroed(u32 size) {
    return GlobalAlloc(GPTR, size);
}

void ReleaseZeroed(void* block) {
    if (block != 0) {
        GlobalFree(block);
    }
}
