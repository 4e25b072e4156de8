#!/usr/bin/env python3
"""Draws Tolvane's two icons as 256-colour .ico files (32x32 and 16x16 images; the red cross
also at 40, 48 and 64 pixels, the sizes of a button's icon at 120, 144 and 192 DPI).

Run from this folder when the pictures change; the .ico files are committed.
  Tolvane.ico        the program's icon: a launcher panel, tab column on the left
  MissingTarget.ico  a red cross on a transparent background, for missing targets
"""
import struct


def tolvane(x, y, n):
    """The program icon at size n: colour index into the palette, or None for transparent."""
    s = n / 32.0
    if x < 1 * s or y < 2 * s or x >= 31 * s or y >= 30 * s:
        return None
    if x < 2 * s or y < 3 * s or x >= 30 * s or y >= 29 * s:
        return 1                                   # dark frame
    if x < 11 * s:                                 # tab column
        if 6 * s <= y < 11 * s and x >= 3 * s:
            return 3                               # selected tab merges with the page
        return 2
    for top in (6, 14, 22):                        # command buttons on the page
        if top * s <= y < (top + 4) * s and 14 * s <= x < 27 * s:
            return 4
    return 3


def cross(x, y, n):
    """A red cross with a dark red rim, about three quarters of the image wide."""
    c = (n - 1) / 2.0
    dx, dy = x - c, y - c
    reach = n * 0.40
    if max(abs(dx), abs(dy)) > reach:
        return None
    width = n * 0.13
    d1, d2 = abs(dx - dy) / 1.4142, abs(dx + dy) / 1.4142
    d = min(d1, d2)
    if d <= width:
        return 6
    if d <= width + max(1.0, n / 16.0):
        return 5
    return None


PALETTE = [
    (0, 0, 0),        # 0 unused / mask colour
    (40, 50, 60),     # 1 frame
    (101, 128, 146),  # 2 tab column
    (251, 251, 252),  # 3 page
    (121, 148, 176),  # 4 buttons
    (150, 0, 0),      # 5 dark red rim
    (230, 30, 30),    # 6 red
]


def image(draw, n):
    """One 8-bit DIB with its AND mask, as stored inside an .ico file."""
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 8, 0, 0, 0, 0, 256, 0)
    pal = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    pal += b'\0\0\0\0' * (256 - len(PALETTE))
    rows, mask = [], []
    mask_stride = ((n + 31) // 32) * 4
    for y in range(n - 1, -1, -1):                # bottom-up
        row = bytearray()
        bits = bytearray(mask_stride)
        for x in range(n):
            v = draw(x, y, n)
            if v is None:
                row.append(0)
                bits[x // 8] |= 0x80 >> (x % 8)
            else:
                row.append(v)
        row += b'\0' * ((-len(row)) % 4)
        rows.append(bytes(row))
        mask.append(bytes(bits))
    return header + pal + b''.join(rows) + b''.join(mask)


def write_icon(path, draw, sizes=(32, 16)):
    images = [image(draw, n) for n in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    write_icon('Tolvane.ico', tolvane)
    write_icon('MissingTarget.ico', cross, sizes=(64, 48, 40, 32, 16))
