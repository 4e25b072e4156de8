#!/usr/bin/env python3
"""Draws Tolvane's two icons as .ico files.

Run from this folder when the pictures change; the .ico files are committed.
  Tolvane.ico        the program's icon: a launcher panel, tab column on the left. 32-bit
                     pictures at 16, 20, 24, 32, 40, 48 and 64 pixels (the caption's and the
                     taskbar's sizes from 100 % to 200 %) and 256 (Explorer's largest view,
                     stored as PNG), so that no scale stretches another size.
  MissingTarget.ico  a red cross on a transparent background, for missing targets: 256 colours
                     at 16, 32, 40, 48 and 64 pixels, the sizes of a button's icon at 96 to
                     192 DPI.
"""
import struct
import zlib


def tolvane(x, y, n):
    """The program icon at size n: colour index into the palette, or None for transparent.

    Drawn on a grid of 32 and each edge put on the nearest pixel of size n, so that every size
    is sharp; the frame and the tab column's margin are a pixel at least."""
    def edge(v):
        return int(v * n / 32 + 0.5)
    frame = max(1, edge(1))
    left, top, right, bottom = edge(1), edge(2), n - edge(1), n - edge(2)
    if x < left or y < top or x >= right or y >= bottom:
        return None
    if x < left + frame or y < top + frame or x >= right - frame or y >= bottom - frame:
        return 1                                   # dark frame
    if x < edge(11):                               # tab column
        if edge(6) <= y < edge(11) and x >= max(edge(3), left + frame + 1):
            return 3                               # selected tab merges with the page
        return 2
    for row in (6, 14, 22):                        # command buttons on the page
        if edge(row) <= y < edge(row + 4) and edge(14) <= x < edge(27):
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
    write_images(path, [(n, 8, image(draw, n)) for n in sizes])


def write_images(path, images):
    """An .ico file of (size, bits per pixel, image data) entries; 256 is written as 0."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, bits, data in images:
        out += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(data for _, _, data in images))


def rgba_pixels(draw, n):
    """Rows top-down of (r, g, b, a) from a palette drawing."""
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            v = draw(x, y, n)
            row.append((0, 0, 0, 0) if v is None else PALETTE[v] + (255,))
        rows.append(row)
    return rows


def image32(draw, n):
    """One 32-bit DIB with its AND mask (set where the picture is fully transparent)."""
    rows = rgba_pixels(draw, n)
    mask_stride = ((n + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, n * n * 4 + n * mask_stride, 0, 0, 0, 0)
    pixels, mask = b'', b''
    for row in reversed(rows):                    # bottom-up
        pixels += b''.join(struct.pack('BBBB', b, g, r, a) for r, g, b, a in row)
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + pixels + mask


def png(draw, n):
    """One PNG of 8-bit RGBA, as Windows reads the 256-pixel picture of an icon."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in rgba_pixels(draw, n))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


PROGRAM_SIZES = (16, 20, 24, 32, 40, 48, 64)

if __name__ == '__main__':
    write_images('Tolvane.ico', [(n, 32, image32(tolvane, n)) for n in PROGRAM_SIZES] + [(256, 32, png(tolvane, 256))])
    write_icon('MissingTarget.ico', cross, sizes=(64, 48, 40, 32, 16))
