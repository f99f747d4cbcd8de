#pragma once
// A packed block: a 16-byte header ("pack", packed size, unpacked size, CRC-32 of the packed bytes)
// and the packed bytes. Equal sizes mean the bytes are stored as they are; otherwise they are a
// compressed stream that decodes to the unpacked size.
//
// The module keeps one unpack buffer for the process. The caller borrows it from UnpackBlock until
// the next UnpackBlock or ReleaseUnpacked; the launcher has a single thread, so no guard is needed.
#include "platform/types.h"

// Checks and unpacks the block of blockLength bytes at block into a fresh zero-filled buffer.
// Frees any buffer held from before, whatever the outcome. Null when the block is shorter than its
// header or its packed bytes, lacks the signature, fails its CRC-32, the memory cannot be had, or a
// compressed stream of a non-empty block does not decode to exactly the unpacked size.
const u8* UnpackBlock(const u8* block, u32 blockLength);

// Unpacked size of the last successful UnpackBlock (0 before the first).
u32 UnpackedSize();

// Frees the unpack buffer if one is held; harmless otherwise.
void ReleaseUnpacked();
