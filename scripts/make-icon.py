#!/usr/bin/env python3
"""Draws the launcher's icon (a parcel with a downward arrow) as a 32x32, 32-bit .ico file.

Usage: make-icon.py OUT.ico
"""
import struct
import sys

SIZE = 32
PARCEL = (0x2B, 0x6C, 0xB0, 0xFF)   # BGRA
EDGE = (0x1A, 0x3F, 0x6B, 0xFF)
ARROW = (0xFF, 0xFF, 0xFF, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if 5 <= x <= 26 and 8 <= y <= 28:
        if x in (5, 26) or y in (8, 28):
            return EDGE
        in_shaft = 14 <= x <= 17 and 11 <= y <= 19
        in_head = 19 <= y <= 25 and abs(x - 15.5) <= 25 - y
        return ARROW if in_shaft or in_head else PARCEL
    return CLEAR


def icon_bytes():
    rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(SIZE)))
    xor = b"".join(rows)
    and_mask = bytes(SIZE * 4)  # alpha decides; a 32-pixel row of mask bits is 4 bytes
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())
