"""Plane words, the display's 32-bit pixels, packed from and unpacked into NumPy arrays.

A plane word holds red, green and blue in the five high bits of bytes 3, 2 and 1 and a packed Z
(plane index x 32 + fraction, 0 to 1023) in byte 0 and the two low bits of byte 1. The kit's MVD
files hold plane words, and format 75 frames and blocks are plane words.
"""

import numpy as np

from . import _arrays


def pack_words(rgb, z=0):
    """Plane words (uint32, shape ``rgb.shape[:-1]``) from colours.

    rgb: uint8 array (..., 3) of red, green, blue; the three low bits of each are dropped (no
        intensity table is applied: the display shows the words' colours as they are).
    z: the packed Z, plane index x 32 + fraction (0 to 1023): an int or an array that
        broadcasts to ``rgb.shape[:-1]``. Blocks ignore it (a voxel's plane is its position).
    """
    if not isinstance(rgb, np.ndarray):
        raise TypeError("rgb must be a NumPy array, not %s" % type(rgb).__name__)
    if rgb.dtype != _arrays.U8:
        raise TypeError("rgb has dtype %s; expected uint8" % rgb.dtype)
    if rgb.ndim < 1 or rgb.shape[-1] != 3:
        raise ValueError("rgb has shape (..., 3), not %s" % (rgb.shape,))
    z = np.asarray(z)
    if z.dtype.kind not in "iu":
        raise TypeError("z must be integers, not %s" % z.dtype)
    if z.size and (z.min() < 0 or z.max() > 1023):
        raise ValueError("a packed Z lies in 0..1023")
    colour = rgb.astype(np.uint32) & 0xF8
    z = z.astype(np.uint32)
    return (colour[..., 0] << 24 | colour[..., 1] << 16 | colour[..., 2] << 8
            | (z >> 8) << 8 | (z & 0xFF)).astype(_arrays.U32)


def unpack_words(words):
    """(rgb, z) of plane words: rgb uint8 (..., 3) with the colours' five high bits, z uint16
    the packed Z (plane index ``z >> 5``, fraction ``z & 31``)."""
    if not isinstance(words, np.ndarray):
        raise TypeError("words must be a NumPy array, not %s" % type(words).__name__)
    if words.dtype != _arrays.U32:
        raise TypeError("words has dtype %s; expected uint32 (little-endian)" % words.dtype)
    rgb = np.stack([(words >> 24) & 0xF8, (words >> 16) & 0xF8, (words >> 8) & 0xF8],
                   axis=-1).astype(np.uint8)
    z = ((words >> 8 & 3) << 8 | (words & 0xFF)).astype(np.uint16)
    return rgb, z
