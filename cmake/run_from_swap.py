"""Marks a PE image to be copied to the swap file and run from there when it is started from
removable media or the network, so that a long install survives the medium going away. The linker
has no option for these two flags, so they are set after linking and the header checksum is
computed anew.

Usage: run_from_swap.py IMAGE
"""
import struct
import sys

IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP = 0x0400
IMAGE_FILE_NET_RUN_FROM_SWAP = 0x0800
PE_HEADER_OFFSET_AT = 0x3C
CHARACTERISTICS_IN_FILE_HEADER = 4 + 18  # after the signature: machine ... size of optional header
CHECKSUM_IN_OPTIONAL_HEADER = 64
OPTIONAL_HEADER_AT = 4 + 20


def pe_checksum(image, checksum_at):
    total = 0
    padded = image + b"\0" * (len(image) % 2)
    for at in range(0, len(padded), 2):
        if at in (checksum_at, checksum_at + 2):
            continue
        total += padded[at] | padded[at + 1] << 8
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main(path):
    with open(path, "rb") as f:
        image = bytearray(f.read())
    (pe,) = struct.unpack_from("<I", image, PE_HEADER_OFFSET_AT)
    if image[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE image")
    characteristics_at = pe + CHARACTERISTICS_IN_FILE_HEADER
    (characteristics,) = struct.unpack_from("<H", image, characteristics_at)
    characteristics |= IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP | IMAGE_FILE_NET_RUN_FROM_SWAP
    struct.pack_into("<H", image, characteristics_at, characteristics)
    checksum_at = pe + OPTIONAL_HEADER_AT + CHECKSUM_IN_OPTIONAL_HEADER
    struct.pack_into("<I", image, checksum_at, pe_checksum(bytes(image), checksum_at))
    with open(path, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main(sys.argv[1])
