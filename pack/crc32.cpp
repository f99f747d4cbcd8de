#include "pack/crc32.h"

// Placeholder until the packed-data code lands: no table, every sum 0.
void InitCrc32Table() {}

u32 Crc32(const void*, u32) { return 0; }
