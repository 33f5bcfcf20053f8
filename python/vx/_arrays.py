"""Which data format an array is in, and the checks an array passes before its memory goes to C.

The C interface trusts its caller with every size; here a wrong dtype is a TypeError and a
wrong shape, stride, byte order, region or a read-only array that C would write into is a
ValueError, raised before any C call. Arrays are never copied: one that is not laid out as C
needs it is refused, with the NumPy call that makes a fitting copy named in the message.
"""

import os

import numpy as np

from . import constants as c

U8 = np.dtype("u1")
U16 = np.dtype("<u2")  # the kit's 16-bit values are little-endian
U32 = np.dtype("<u4")  # plane words too

_DTYPE_NAMES = {U8: "uint8", U16: "uint16 (little-endian)", U32: "uint32 (little-endian)"}

# Plane frames: (bytes a pixel, with a depth array, order) -> data format.
_PLANE_FORMATS = {
    (3, True, "rgb"): c.FORMAT_RGB_Z16,
    (3, True, "bgr"): c.FORMAT_BGR_Z16,
    (4, True, "rgb"): c.FORMAT_RGBX_Z16,
    (4, True, "rgbx"): c.FORMAT_RGBX_Z16,
    (4, True, "bgr"): c.FORMAT_XBGR_Z16,
    (4, True, "xbgr"): c.FORMAT_XBGR_Z16,
    (4, False, "rgb"): c.FORMAT_RGBZ,
    (4, False, "rgbz"): c.FORMAT_RGBZ,
    (4, False, "bgr"): c.FORMAT_BGRZ,
    (4, False, "bgrz"): c.FORMAT_BGRZ,
    (4, False, "rgbp"): c.FORMAT_RGBP,
}

# Voxel blocks: (dtype, channels or None) -> {order: data format}.
_BLOCK_FORMATS = {
    (U32, None): {"rgb": c.FORMAT_MVD32},
    (U8, 3): {"rgb": c.FORMAT_RGB, "bgr": c.FORMAT_BGR},
    (U8, 4): {"rgb": c.FORMAT_RGBX, "rgbx": c.FORMAT_RGBX, "bgr": c.FORMAT_XBGR,
              "xbgr": c.FORMAT_XBGR},
    (U16, None): {"rgb": c.FORMAT_GRAY16},
    (U8, None): {"rgb": c.FORMAT_GRAY8},
}

# Formats whose colour array C may write into (cut pixels under depth scan 203).
DEPTH_BUFFER_FORMATS = (c.FORMAT_RGB_Z16, c.FORMAT_BGR_Z16, c.FORMAT_RGBX_Z16,
                        c.FORMAT_XBGR_Z16)


def _require_array(value, what):
    if not isinstance(value, np.ndarray):
        raise TypeError("%s must be a NumPy array, not %s" % (what, type(value).__name__))


def require_layout(array, what, writeable=False):
    """C-contiguous, aligned and, when C writes into it, writeable."""
    flags = array.flags
    if not flags.c_contiguous:
        raise ValueError("%s is not C-contiguous (strides %s); np.ascontiguousarray(%s) makes a "
                         "contiguous copy" % (what, array.strides, what.split()[0]))
    if not flags.aligned:
        raise ValueError("%s is not aligned; np.require(%s, requirements='A') makes an aligned "
                         "copy" % (what, what.split()[0]))
    if writeable and not flags.writeable:
        raise ValueError("%s is read-only, but the kit writes into it" % what)


def _dtype_error(what, dtype, allowed):
    names = ", ".join(_DTYPE_NAMES[d] for d in allowed)
    return TypeError("%s has dtype %s; expected %s" % (what, dtype, names))


def plane_format(colour, depth, order):
    """The data format (68 to 75) of a two-dimensional frame, and its (height, width).

    Checks dtypes, shapes and the depth array's match; not the layout (see require_layout).
    """
    _require_array(colour, "the frame")
    dtype = colour.dtype
    if dtype == U32:
        if colour.ndim != 2:
            raise ValueError("a frame of plane words (uint32) has shape (height, width), not %s"
                             % (colour.shape,))
        if depth is not None:
            raise ValueError("plane words (uint32, format 75) carry their depth; pass no depth "
                             "array")
        if order != "rgb":
            raise ValueError("plane words (uint32, format 75) have one layout; order %r does not "
                             "apply" % (order,))
        return c.FORMAT_MVD32, colour.shape
    if dtype != U8:
        raise _dtype_error("the frame", dtype, (U8, U32))
    if colour.ndim != 3 or colour.shape[2] not in (3, 4):
        raise ValueError("a colour frame (uint8) has shape (height, width, 3) or (height, "
                         "width, 4), not %s" % (colour.shape,))
    channels = colour.shape[2]
    if depth is not None:
        _require_array(depth, "depth")
        if depth.dtype != U16:
            raise _dtype_error("depth", depth.dtype, (U16,))
        if depth.shape != colour.shape[:2]:
            raise ValueError("depth has shape %s; the frame needs %s" % (depth.shape,
                                                                         colour.shape[:2]))
    fmt = _PLANE_FORMATS.get((channels, depth is not None, order))
    if fmt is None:
        if channels == 3 and depth is None:
            raise ValueError("a frame of 3 bytes a pixel (formats 68, 69) needs its 16-bit depth "
                             "array")
        orders = sorted(o for (ch, d, o) in _PLANE_FORMATS if ch == channels
                        and d == (depth is not None))
        raise ValueError("order %r does not fit a frame of %d bytes a pixel %s a depth array; "
                         "use one of %s" % (order, channels,
                                            "with" if depth is not None else "without", orders))
    return fmt, colour.shape[:2]


def block_format(volume, order):
    """The data format (75 to 81) of a voxel block, and its (depth, height, width)."""
    _require_array(volume, "the volume")
    dtype = volume.dtype
    if volume.ndim == 4 and dtype == U8:
        key = (U8, volume.shape[3])
    elif volume.ndim == 3:
        key = (dtype, None)
    else:
        key = None
    formats = _BLOCK_FORMATS.get(key)
    if formats is None:
        if dtype not in (U8, U16, U32):
            raise _dtype_error("the volume", dtype, (U8, U16, U32))
        raise ValueError("a volume has shape (depth, height, width) of uint8 grey, uint16 grey "
                         "or uint32 plane words, or (depth, height, width, 3 or 4) of uint8 "
                         "colour; not %s of %s" % (volume.shape, dtype))
    fmt = formats.get(order)
    if fmt is None:
        raise ValueError("order %r does not fit a volume of %s%s; use one of %s"
                         % (order, dtype, "" if key[1] is None else " x %d" % key[1],
                            sorted(formats)))
    return fmt, volume.shape[:3]


def as_int(value, what):
    """An exact int (bools and floats refused, NumPy integers taken)."""
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an int, not %s" % (what, type(value).__name__))
    return value.__index__()


def check_range(value, low, high, what):
    value = as_int(value, what)
    if not low <= value <= high:
        raise ValueError("%s must lie in %d..%d, not %d" % (what, low, high, value))
    return value


def fs_path(path):
    """A file name as the bytes C takes."""
    try:
        path = os.fsencode(path)
    except TypeError:
        raise TypeError("a path must be str, bytes or os.PathLike, not %s"
                        % type(path).__name__) from None
    if b"\0" in path:
        raise ValueError("a path cannot contain NUL")
    return path


def c_text(text, what):
    """An optional text (str or bytes) as NUL-terminated bytes, or None."""
    if text is None:
        return None
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    elif not isinstance(text, bytes):
        raise TypeError("%s must be str, bytes or None, not %s" % (what, type(text).__name__))
    if b"\0" in text:
        raise ValueError("%s cannot contain NUL" % what)
    return text


def py_text(raw):
    """Text from C (bytes) as str; bytes that are not UTF-8 survive as surrogates."""
    return raw.decode("utf-8", "surrogateescape")
