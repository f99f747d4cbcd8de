#include "platform/memory_native.h"

#include "platform/memory.h"

#include <cstdlib>

static int g_failuresLeft = 0;

void FailNextAllocations(int count) {
    g_failuresLeft = count;
}

void* AllocateZeroed(u32 size) {
    if (g_failuresLeft > 0) {
        g_failuresLeft--;
        return nullptr;
    }
    // calloc(0) may return null, which would read as a failure; one spare byte keeps it valid.
    return std::calloc(size == 0 ? 1 : size, 1);
}

void ReleaseZeroed(void* block) {
    std::free(block);
}
