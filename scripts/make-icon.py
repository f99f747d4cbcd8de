#!/usr/bin/env python3
"""Draws the launcher's icon (a parcel with a downward arrow) as a 32x32 .ico file.

The drawing has three colours and a transparent background, so the image is stored with 4 bits
a pixel and a palette, and the transparency in the AND mask: 744 bytes where 32-bit colour would
take 4,264.

Usage: make-icon.py OUT.ico
"""
import struct
import sys

SIZE = 32
BITS_PER_PIXEL = 4
PALETTE_SIZE = 1 << BITS_PER_PIXEL
CLEAR = 0                            # palette index of the transparent pixels (black under the mask)
PALETTE = [(0x00, 0x00, 0x00),       # RGB
           (0x6B, 0x3F, 0x1A),       # edge
           (0xB0, 0x6C, 0x2B),       # parcel
           (0xFF, 0xFF, 0xFF)]       # arrow
EDGE, PARCEL, ARROW = 1, 2, 3


def pixel(x, y):
    if 5 <= x <= 26 and 8 <= y <= 28:
        if x in (5, 26) or y in (8, 28):
            return EDGE
        in_shaft = 14 <= x <= 17 and 11 <= y <= 19
        in_head = 19 <= y <= 25 and abs(x - 15.5) <= 25 - y
        return ARROW if in_shaft or in_head else PARCEL
    return CLEAR


def packed_rows(value_of, bits):
    """Rows bottom-up as bitmaps store them, leftmost pixel in the highest bits, each row padded
    to a whole number of 32-bit words."""
    per_byte = 8 // bits
    row_bytes = (SIZE * bits + 31) // 32 * 4
    rows = []
    for y in reversed(range(SIZE)):
        row = bytearray(row_bytes)
        for x in range(SIZE):
            shift = 8 - bits * (x % per_byte + 1)
            row[x // per_byte] |= value_of(x, y) << shift
        rows.append(bytes(row))
    return b"".join(rows)


def icon_bytes():
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    palette += bytes(4 * (PALETTE_SIZE - len(PALETTE)))
    xor = packed_rows(pixel, BITS_PER_PIXEL)
    and_mask = packed_rows(lambda x, y: 1 if pixel(x, y) == CLEAR else 0, 1)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, BITS_PER_PIXEL, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + palette + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, PALETTE_SIZE, 0, 1, BITS_PER_PIXEL, len(image),
                        6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())
