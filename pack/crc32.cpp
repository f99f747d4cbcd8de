#include "pack/crc32.h"

#define CRC32_POLYNOMIAL 0xEDB88320u // IEEE 802.3, bit-reflected
#define CRC32_PRESET 0xFFFFFFFFu     // register preset and final complement

// Built once at start-up and only read afterwards, so sharing it across calls is safe.
static u32 g_crcTable[256];

void InitCrc32Table() {
    for (u32 n = 0; n < 256; n++) {
        u32 c = n;
        for (int bit = 0; bit < 8; bit++) {
            c = (c & 1u) ? (c >> 1) ^ CRC32_POLYNOMIAL : c >> 1;
        }
        g_crcTable[n] = c;
    }
}

u32 Crc32(const void* data, u32 length) {
    const u8* bytes = (const u8*)data;
    u32 r = CRC32_PRESET;
    for (u32 i = 0; i < length; i++) {
        r = (r >> 8) ^ g_crcTable[(r ^ bytes[i]) & 0xFFu];
    }
    return r ^ CRC32_PRESET;
}
