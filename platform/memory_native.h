#pragma once
// Native builds only: lets a test make the next allocations fail, to reach the out-of-memory paths.

// The next count calls of AllocateZeroed return null; 0 restores normal allocation.
void FailNextAllocations(int count);
