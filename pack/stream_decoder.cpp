#include "pack/stream_decoder.h"

// Placeholder until the packed-data code lands: every stream fails.
u32 DecodeStream(const u8*, u32, u8*, u32) { return 0; }
