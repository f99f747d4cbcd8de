#pragma once
// The standard CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, preset and final complement),
// table-driven with one lookup per byte.
#include "platform/types.h"

// Fills the lookup table. Call once, before the first Crc32 or UnpackBlock.
void InitCrc32Table();

// CRC-32 of length bytes at data; every call starts afresh. A length of 0 gives 0.
u32 Crc32(const void* data, u32 length);
