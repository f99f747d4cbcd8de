#include "pack/packed_block.h"

// Placeholder until the packed-data code lands: every block is refused.
const u8* UnpackBlock(const u8*, u32) { return 0; }

u32 UnpackedSize() { return 0; }

void ReleaseUnpacked() {}
