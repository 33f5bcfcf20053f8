"""Helpers of the Python suites."""

import struct
import zlib

import numpy as np


def read_png(path):
    """Decodes an 8-bit RGB, non-interlaced PNG file into a (height, width, 3) uint8 array."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, bit_depth, colour_type, _, _, interlace = header
    assert (bit_depth, colour_type, interlace) == (8, 2, 0)
    raw = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(height, 1 + width * 3)
    out = np.zeros((height, width * 3), dtype=np.int32)
    previous = np.zeros(width * 3, dtype=np.int32)
    for y in range(height):
        kind, row = raw[y, 0], raw[y, 1:].astype(np.int32)
        if kind == 0:
            line = row
        elif kind == 1:  # Sub: each byte adds the byte 3 to its left
            line = np.cumsum(row.reshape(width, 3), axis=0).reshape(-1) & 0xFF
        elif kind == 2:  # Up
            line = (row + previous) & 0xFF
        else:  # Average and Paeth depend on the decoded left neighbour: byte by byte
            line = np.zeros_like(row)
            for i in range(width * 3):
                left = line[i - 3] if i >= 3 else 0
                up = previous[i]
                if kind == 3:
                    line[i] = (row[i] + (left + up) // 2) & 0xFF
                else:
                    upleft = previous[i - 3] if i >= 3 else 0
                    p = left + up - upleft
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                    pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                    line[i] = (row[i] + pred) & 0xFF
        out[y] = line
        previous = line
    return out.astype(np.uint8).reshape(height, width, 3)


class Recorder:
    """Stands in for vx.lib and records which C functions are called."""

    def __init__(self, lib):
        self._lib = lib
        self.calls = []

    def __getattr__(self, name):
        function = getattr(self._lib, name)

        def call(*args):
            self.calls.append(name)
            return function(*args)
        return call
