#!/usr/bin/python3
"""Draws the emulator's two Windows icons and writes them as .ico files of 16 x 16, 32 x 32 and
48 x 48 images with 256 colours:

  emulator.ico (icon 108, the window's icon): a volume of stacked, additively blended colour
      layers, seen obliquely.
  about.ico (icon 104, the About box): three square planes, red, green and blue, one behind the
      other, added up where they overlap.

Usage: make-icons.py OUTPUT_FOLDER. The files are kept in the repository; run this again only
to change the pictures."""

import struct
import sys
from pathlib import Path

SIZES = (16, 32, 48)
SAMPLES = 4  # supersampling per axis


def palette():
    """A 6 x 6 x 6 colour cube and 40 greys: 256 entries of (r, g, b)."""
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(round(i * 255 / 41),) * 3 for i in range(1, 41)]
    return colours


def nearest(colour, pal):
    return min(range(len(pal)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, pal[i])))


def volume(x, y):
    """Stacked slanted layers; returns (r, g, b, coverage) for a point of the unit square."""
    layers = [(255, 60, 40), (240, 220, 40), (40, 220, 90), (40, 140, 255)]
    rgb = [0, 0, 0]
    hit = False
    for k, colour in enumerate(layers):
        v = (y - (0.22 + 0.19 * k)) / 0.2 + 0.5
        u = (x - 0.06 - 0.28 * (1 - v)) / 0.62
        if 0 <= u <= 1 and 0 <= v <= 1:
            hit = True
            edge = min(u, 1 - u, v, 1 - v) < 0.08
            scale = 1.0 if edge else 0.55
            for c in range(3):
                rgb[c] += colour[c] * scale
    return (*[min(255, round(c)) for c in rgb], 1.0 if hit else 0.0)


def planes(x, y):
    """Three overlapping squares, added up; returns (r, g, b, coverage)."""
    squares = [(0.06, 0.06, (230, 0, 0)), (0.24, 0.24, (0, 210, 0)), (0.42, 0.42, (0, 0, 255))]
    rgb = [0, 0, 0]
    hit = False
    for x0, y0, colour in squares:
        if x0 <= x <= x0 + 0.52 and y0 <= y <= y0 + 0.52:
            hit = True
            for c in range(3):
                rgb[c] += colour[c]
    return (*[min(255, c) for c in rgb], 1.0 if hit else 0.0)


def render(scene, size, pal):
    """Rows top to bottom of (palette index, opaque) pairs."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = scene((px + (sx + 0.5) / SAMPLES) / size,
                                       (py + (sy + 0.5) / SAMPLES) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    cover += a
            opaque = cover >= SAMPLES * SAMPLES / 2
            colour = tuple(round(c / cover) for c in acc) if cover else (0, 0, 0)
            row.append((nearest(colour, pal) if opaque else 0, opaque))
        rows.append(row)
    return rows


def image_bytes(rows, pal):
    """One icon image: BITMAPINFOHEADER, palette, 8-bit colour rows and the 1-bit mask, both
    bottom row first."""
    size = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in pal)
    stride = (size + 3) & ~3
    mask_stride = ((size + 31) // 32) * 4
    pixels = b''
    mask = b''
    for row in reversed(rows):
        pixels += bytes(index for index, _ in row) + bytes(stride - size)
        bits = bytearray(mask_stride)
        for x, (_, opaque) in enumerate(row):
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colours + pixels + mask


def write_icon(path, scene):
    pal = palette()
    images = [image_bytes(render(scene, size, pal), pal) for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 8, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    Path(path).write_bytes(out)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    write_icon(folder / 'emulator.ico', volume)
    write_icon(folder / 'about.ico', planes)


if __name__ == '__main__':
    main()
