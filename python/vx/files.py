"""The kit's files from Python: MVD volumes, TGA images and RAW grey volumes.

Arrays are (z, y, x): a volume is (depth, height, width), a single-plane file (depth 0) is
(height, width). Texts (comments) are str, stored as UTF-8.

The allocating loaders (load_mvd, load_tga) hand back the kit's own block as the array's memory,
without a copy; the block is released with vxUtilFreeVXbuffer when the last array that uses it
goes. The ``*_into`` forms read into an array of the caller's.
"""

import ctypes
import weakref

import numpy as np

from . import _arrays
from . import constants as c
from ._bindings import VXbuffer
from ._errors import check

_lib = None


def bind(lib):
    global _lib
    _lib = lib


_TGA_REASONS = {
    1: "width is 0",
    2: "height is 0",
    3: "pixel depth is not 32",
    4: "origin on the right",
    5: "colour map type is not 0",
    6: "image type is not 2 (uncompressed true colour)",
    7: "the file ends inside the header",
}

_RAW_REASONS = {
    1: "no hyphen before the width",
    2: "no hyphen before the height",
    3: "no hyphen before the depth",
    4: "no hyphen before the voxel type",
    5: "no full stop before the extension",
}

_TGA_ORDERS = {
    "rgbz": c.FORMAT_RGBZ, "rgb": c.FORMAT_RGBZ,
    "bgrz": c.FORMAT_BGRZ, "bgr": c.FORMAT_BGRZ,
    "rgbp": c.FORMAT_RGBP,
}

_COMMENT_CAPACITY = 65536  # an MVD comment holds at most 65535 bytes, a TGA one 255


# ---- the kit's blocks as arrays ------------------------------------------------------------


def _free_record(record):
    _lib.vxUtilFreeVXbuffer(ctypes.byref(record))


class _KitBlock:
    """Owns a block that a loader of the kit allocated; frees it when the last array over it is
    gone. NumPy takes the memory through __array_interface__ and keeps this object as the
    array's base."""

    def __init__(self, record, shape, typestr):
        self.__array_interface__ = {
            "shape": shape,
            "typestr": typestr,
            "data": (record.data, False),
            "version": 3,
        }
        self._finalizer = weakref.finalize(self, _free_record, record)


def _take_record(record, shape, dtype):
    """The loaded record's comment as str, and its data as an array (z, y, x)."""
    try:
        comment = (_arrays.py_text(ctypes.string_at(record.comment)) if record.comment
                   else None)
    except BaseException:
        _free_record(record)
        raise
    if not record.data:  # no voxels: nothing to wrap
        _free_record(record)
        return np.empty(shape, dtype=dtype), comment
    return np.asarray(_KitBlock(record, shape, dtype.str)), comment


def _volume_shape(width, height, depth):
    return (height, width) if depth == 0 else (depth, height, width)


# ---- MVD volumes ---------------------------------------------------------------------------


def load_mvd(path):
    """Reads an MVD volume file. Returns ``(voxels, comment)``: voxels a uint32 array of plane
    words, (depth, height, width), or (height, width) for a single-plane file (depth 0), the
    kit's own block without a copy; comment a str or None."""
    record = VXbuffer()
    status = _lib.vxUtilLoadMVDFile(_arrays.fs_path(path), ctypes.byref(record))
    check(status, "vxUtilLoadMVDFile")
    return _take_record(record, _volume_shape(record.width, record.height, record.depth),
                        _arrays.U32)


def load_mvd_into(path, out):
    """Reads an MVD volume file into ``out``, a writeable C-contiguous uint32 array whose shape,
    (depth, height, width) or (height, width) for single-plane files only, gives the largest
    volume it takes. Returns ``(voxels, comment)``: voxels a view of the first voxels of out in
    the file's own shape. VxError VX_ERR_OUT_OF_RANGE when the file's width, height or depth is
    larger."""
    _check_out(out, _arrays.U32, (2, 3), "out")
    if out.ndim == 3:
        capacity = (out.shape[2], out.shape[1], out.shape[0])
    else:
        capacity = (out.shape[1], out.shape[0], 0)
    width, height, depth = (ctypes.c_int(_fit_int(v)) for v in capacity)
    comment = ctypes.create_string_buffer(_COMMENT_CAPACITY)
    status = _lib.vxUtilLoadMVDFileNA(_arrays.fs_path(path), ctypes.byref(width),
                                      ctypes.byref(height), ctypes.byref(depth), out.ctypes.data,
                                      _COMMENT_CAPACITY, comment)
    check(status, "vxUtilLoadMVDFileNA")
    shape = _volume_shape(width.value, height.value, depth.value)
    return _view(out, shape), _arrays.py_text(comment.value) or None


def save_mvd(path, voxels, packing=c.MVD_WORD32, comment=None):
    """Writes a volume of plane words as an MVD file.

    voxels: uint32 (depth, height, width), or (height, width) for a single plane (stored with
        depth 0); each dimension at most 65535.
    packing: vx.MVD_WORD32 (0, lossless) to vx.MVD_WORD32_RLE (6); see vxUtil.h for the bits
        each keeps.
    comment: str, bytes or None; its first 65535 bytes are stored.
    """
    _arrays.check_range(packing, 0, 6, "packing")
    if not isinstance(voxels, np.ndarray):
        raise TypeError("voxels must be a NumPy array, not %s" % type(voxels).__name__)
    if voxels.dtype != _arrays.U32:
        raise TypeError("voxels has dtype %s; expected uint32 (little-endian) plane words"
                        % voxels.dtype)
    if voxels.ndim == 3:
        depth, height, width = voxels.shape
    elif voxels.ndim == 2:
        (height, width), depth = voxels.shape, 0
    else:
        raise ValueError("voxels has shape (depth, height, width) or (height, width), not %s"
                         % (voxels.shape,))
    for value, name in ((width, "width"), (height, "height"), (depth, "depth")):
        if value > 0xFFFF:
            raise ValueError("an MVD file holds at most 65535 voxels a %s, not %d"
                             % (name, value))
    _arrays.require_layout(voxels, "voxels")
    check(_lib.vxUtilSaveMVDFile(_arrays.fs_path(path), packing, width, height, depth,
                                 voxels.ctypes.data, _arrays.c_text(comment, "comment")),
          "vxUtilSaveMVDFile")


# ---- TGA images ----------------------------------------------------------------------------


def _tga_format(order):
    try:
        return _TGA_ORDERS[order]
    except (KeyError, TypeError):
        raise ValueError("order must be one of %s, not %r" % (sorted(_TGA_ORDERS), order)) \
            from None


def _check_tga(status, reason, function):
    detail = None
    if status == c.ERR_INVALID_FORMAT:
        detail = "reason %d: %s" % (reason.value, _TGA_REASONS.get(reason.value, "?"))
    check(status, function, detail)


def load_tga(path, order="rgbz"):
    """Reads a 32-bit TGA image. Returns ``(image, comment)``: image a (height, width, 4) uint8
    array, top row first, the kit's own block without a copy; comment the image's
    identification text or None.

    order: "rgbz" (format 72: red, green, blue, alpha), "bgrz" (73: blue, green, red, alpha) or
        "rgbp" (74: as 72, alpha limited to 19, a plane index); "rgb" and "bgr" name 72 and 73.
    """
    fmt = _tga_format(order)
    record = VXbuffer()
    reason = ctypes.c_int(0)
    status = _lib.vxUtilLoadTGA(_arrays.fs_path(path), fmt, ctypes.byref(record),
                                ctypes.byref(reason))
    _check_tga(status, reason, "vxUtilLoadTGA")
    return _take_record(record, (record.height, record.width, 4), _arrays.U8)


def load_tga_into(path, out, order="rgbz"):
    """Reads a 32-bit TGA image into ``out``, a writeable C-contiguous (height, width, 4) uint8
    array that gives the largest image it takes. Returns ``(image, comment)``: image a view of
    out's first pixels in the image's own shape. VxError VX_ERR_OUT_OF_RANGE for a larger
    image."""
    fmt = _tga_format(order)
    _check_out(out, _arrays.U8, (3,), "out")
    if out.shape[2] != 4:
        raise ValueError("out has shape (height, width, 4), not %s" % (out.shape,))
    width, height = ctypes.c_int(_fit_int(out.shape[1])), ctypes.c_int(_fit_int(out.shape[0]))
    comment = ctypes.create_string_buffer(256)
    reason = ctypes.c_int(0)
    status = _lib.vxUtilLoadTGANA(_arrays.fs_path(path), fmt, ctypes.byref(width),
                                  ctypes.byref(height), out.ctypes.data, len(comment), comment,
                                  ctypes.byref(reason))
    _check_tga(status, reason, "vxUtilLoadTGANA")
    return _view(out, (height.value, width.value, 4)), _arrays.py_text(comment.value) or None


def save_tga(path, colour, depth=None, order="rgb", comment=None):
    """Writes a two-dimensional frame as a 32-bit TGA image whose alpha channel carries the
    depth. The frame's format comes from the arrays and ``order`` as for
    ``Display.render_plane`` (formats 68 to 75): with a uint16 depth array the depths are
    scaled to 0..254; 72 and 73 keep byte 3; 74 writes the plane index x 20/19; plane words
    (uint32) write their colour and plane. The arrays are only read.

    comment: str, bytes or None; its first 255 bytes become the identification field.
    """
    fmt, (height, width) = _arrays.plane_format(colour, depth, order)
    for value, name in ((width, "width"), (height, "height")):
        if not 1 <= value <= 0xFFFF:
            raise ValueError("a TGA image is 1 to 65535 pixels in %s, not %d" % (name, value))
    _arrays.require_layout(colour, "colour")
    if depth is not None:
        _arrays.require_layout(depth, "depth")
        depth_address = depth.ctypes.data
    else:
        depth_address = ctypes.addressof(_NO_DEPTH)  # the kit wants a depth pointer always
    check(_lib.vxUtilSaveBufferAsTGA(_arrays.fs_path(path), width, height, fmt,
                                     colour.ctypes.data, depth_address,
                                     _arrays.c_text(comment, "comment")),
          "vxUtilSaveBufferAsTGA")


_NO_DEPTH = ctypes.c_uint16(0)


# ---- RAW grey volumes ----------------------------------------------------------------------


def parse_raw_filename(name):
    """Takes a RAW file name ``<base>-<width>-<height>-<depth>-GRAY8.<ext>`` apart. Returns
    ``(format, width, height, depth)``; format is vx.FORMAT_GRAY8 (81) for the voxel type
    "GRAY8" and None for another type. VxError (VX_ERR_INVALID_FORMAT, with the reason) when a
    separator is missing."""
    fmt, width, height, depth, reason = (ctypes.c_int(0) for _ in range(5))
    fmt.value = -1
    status = _lib.vxUtilParseRAWFilename(_arrays.fs_path(name), ctypes.byref(fmt),
                                         ctypes.byref(width), ctypes.byref(height),
                                         ctypes.byref(depth), ctypes.byref(reason))
    detail = None
    if status == c.ERR_INVALID_FORMAT:
        detail = "reason %d: %s" % (reason.value, _RAW_REASONS.get(reason.value, "?"))
    check(status, "vxUtilParseRAWFilename", detail)
    return (fmt.value if fmt.value == c.FORMAT_GRAY8 else None, width.value, height.value,
            depth.value)


def load_raw(path, shape=None, out=None):
    """Reads a RAW grey volume (format 81). Returns a uint8 array (depth, height, width), or
    (height, width) when the depth is 0.

    shape: (depth, height, width) or (height, width); by default taken from the file name.
    out: a writeable C-contiguous uint8 array of exactly that shape to read into (returned).
    VxError VX_ERR_FILE when the file holds fewer voxels.
    """
    if shape is None:
        fmt, width, height, depth = parse_raw_filename(path)
        if fmt != c.FORMAT_GRAY8:
            raise ValueError("%r does not name GRAY8 voxels; give the shape" % (path,))
        shape = _volume_shape(width, height, depth)
    else:
        shape = tuple(_arrays.check_range(v, 0, 2**31 - 1, "a dimension") for v in shape)
        if len(shape) not in (2, 3):
            raise ValueError("shape is (depth, height, width) or (height, width)")
    if out is None:
        out = np.empty(shape, dtype=np.uint8)
    else:
        _check_out(out, _arrays.U8, (len(shape),), "out")
        if out.shape != shape:
            raise ValueError("out has shape %s; the volume %s" % (out.shape, shape))
    height, width = shape[-2:]
    depth = shape[0] if len(shape) == 3 else 0
    check(_lib.vxUtilLoadRAW(_arrays.fs_path(path), 0, width, height, depth, out.ctypes.data),
          "vxUtilLoadRAW")
    return out


def save_raw(base, volume):
    """Writes a uint8 grey volume (depth, height, width), or an image (height, width) saved
    with depth 0, as a RAW file named ``<base>-<width>-<height>-<depth>-GRAY8.raw``; base may
    include a folder. Returns the file's name."""
    if not isinstance(volume, np.ndarray):
        raise TypeError("volume must be a NumPy array, not %s" % type(volume).__name__)
    if volume.dtype != _arrays.U8:
        raise TypeError("volume has dtype %s; expected uint8" % volume.dtype)
    if volume.ndim == 3:
        depth, height, width = volume.shape
    elif volume.ndim == 2:
        (height, width), depth = volume.shape, 0
    else:
        raise ValueError("volume has shape (depth, height, width) or (height, width), not %s"
                         % (volume.shape,))
    for value in (width, height, depth):
        _fit_int(value)
    _arrays.require_layout(volume, "volume")
    base = _arrays.fs_path(base)
    name = ctypes.create_string_buffer(len(base) + 64)
    check(_lib.vxUtilSaveRAW(base, 0, width, height, depth, volume.ctypes.data, len(name), name),
          "vxUtilSaveRAW")
    return _arrays.py_text(name.value)


# ---- helpers -------------------------------------------------------------------------------


def _check_out(out, dtype, ndims, what):
    if not isinstance(out, np.ndarray):
        raise TypeError("%s must be a NumPy array, not %s" % (what, type(out).__name__))
    if out.dtype != dtype:
        raise TypeError("%s has dtype %s; expected %s" % (what, out.dtype, dtype))
    if out.ndim not in ndims:
        raise ValueError("%s has %d dimensions; expected %s" % (what, out.ndim,
                                                                " or ".join(map(str, ndims))))
    _arrays.require_layout(out, what, writeable=True)


def _fit_int(value):
    if value > 2**31 - 1:
        raise ValueError("a dimension of %d does not fit the kit's int" % value)
    return value


def _view(out, shape):
    count = 1
    for v in shape:
        count *= v
    return out.reshape(-1)[:count].reshape(shape)
