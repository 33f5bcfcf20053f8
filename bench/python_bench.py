#!/usr/bin/env python3
"""Benchmarks of the Python package vx (run by `make bench`, offscreen).

1. What Display.render_plane adds to a bare ctypes call of vxRenderBuffer on the same array.
   The kit's own work (conversion and an offscreen redraw, about a millisecond, with a spread
   of as much on a busy machine) would drown a difference of microseconds, so the overhead is
   measured with vxRenderBuffer standing in as a function of the same prototype that returns
   VX_OK at once, called bare and through render_plane in alternating rounds: the difference
   is render_plane's own checks and calls. The real calls are timed as well, for scale.
2. MVD loading into NumPy (vx.load_mvd, vx.load_mvd_into) against the C loaders
   (vxUtilLoadMVDFile + vxUtilFreeVXbuffer, vxUtilLoadMVDFileNA) called bare through ctypes,
   on a whole volume in the page cache.

Each line gives medians over the rounds and, in brackets, the fastest round.

    VX_LIBRARY_PATH=build/release/core:build/release/util:build/release/hw PYTHONPATH=python \\
        /usr/bin/python3 bench/python_bench.py
"""

import copy
import ctypes
import os
import statistics
import sys
import tempfile
import time

import numpy as np

import vx


def rounds(first, second, calls, count):
    """Per-call microseconds of two functions, timed in alternating rounds."""
    a, b = [], []
    for _ in range(count):
        for fn, out in ((first, a), (second, b)):
            start = time.perf_counter()
            for _ in range(calls):
                fn()
            out.append((time.perf_counter() - start) / calls * 1e6)
    return a, b


def report(name, bare, wrapped, unit="us"):
    diffs = [w - b for b, w in zip(bare, wrapped)]
    print("%-40s bare %8.2f [%8.2f] %s   render_plane %8.2f [%8.2f] %s   overhead %6.2f %s"
          % (name, statistics.median(bare), min(bare), unit, statistics.median(wrapped),
             min(wrapped), unit, statistics.median(diffs), unit))


CASES = [
    # name, colour, depth, region
    ("1 pixel, plane words (75)", np.zeros((1, 1), np.uint32), None, (0, 0)),
    ("1 pixel, RGBX + 16-bit depth (70)", np.zeros((1, 1, 4), np.uint8),
     np.zeros((1, 1), np.uint16), (0, 0)),
    ("whole plane, plane words (75)", np.zeros((748, 1024), np.uint32), None, None),
    ("whole plane, RGBZ (72)", np.zeros((748, 1024, 4), np.uint8), None, None),
]


def render_overhead():
    real = vx.lib.vxRenderBuffer
    # Same prototype, returns VX_OK at once.
    stand_in = ctypes.CFUNCTYPE(real.restype, *real.argtypes)(lambda colour, depth: 0)
    with vx.Display(offscreen=True) as display:
        for title, render, calls, count in (
                ("vxRenderBuffer standing in, returning at once", stand_in, 2000, 41),
                ("the real vxRenderBuffer", real, 20, 15)):
            print("== render_plane against a bare ctypes vxRenderBuffer: %s" % title)
            lib = copy.copy(vx.lib)
            lib.vxRenderBuffer = render
            vx.display._lib = lib
            try:
                for name, colour, depth, region in CASES:
                    display.render_plane(colour, depth, region=region)  # mode, format set
                    address = colour.ctypes.data
                    depth_address = None if depth is None else depth.ctypes.data

                    def bare():
                        render(address, depth_address)

                    def wrapped():
                        display.render_plane(colour, depth, region=region)

                    report(name, *rounds(bare, wrapped, calls, count))
            finally:
                vx.display._lib = vx.lib


def mvd_speed(folder):
    print("== MVD loading: vx.load_mvd against the C loader (%d x %d x %d plane words)"
          % (vx.PLANE_WIDTH, vx.PLANE_HEIGHT, vx.NUM_PLANES))
    rng = np.random.default_rng(1)
    runs = rng.integers(1, 200, size=vx.VOLUME_PIXELS // 50)
    values = rng.integers(0, 2**32, size=runs.size, dtype=np.uint64).astype(np.uint32)
    volume = np.repeat(values, runs)[:vx.VOLUME_PIXELS].reshape(vx.VOLUME_SHAPE)
    megabytes = volume.nbytes / 1e6
    out = np.empty_like(volume)
    out.fill(0)  # pages touched before timing
    for packing in (vx.MVD_WORD32, vx.MVD_COLOR15_RLE, vx.MVD_WORD32_RLE):
        path = os.path.join(folder, "volume-%d.mvd" % packing)
        vx.save_mvd(path, volume, packing=packing)
        raw = os.fsencode(path)
        size = os.path.getsize(path) / 1e6

        def c_load():
            record = vx._bindings.VXbuffer()
            assert vx.lib.vxUtilLoadMVDFile(raw, ctypes.byref(record)) == 0
            vx.lib.vxUtilFreeVXbuffer(ctypes.byref(record))

        def py_load():
            voxels, _ = vx.load_mvd(path)
            del voxels  # the kit's block is freed here

        w, h, d = (ctypes.c_int() for _ in range(3))

        def c_into():
            w.value, h.value, d.value = 1024, 748, 20
            assert vx.lib.vxUtilLoadMVDFileNA(raw, ctypes.byref(w), ctypes.byref(h),
                                              ctypes.byref(d), out.ctypes.data, 0, None) == 0

        def py_into():
            vx.load_mvd_into(path, out)

        for name, c_fn, py_fn in (("load_mvd", c_load, py_load),
                                  ("load_mvd_into", c_into, py_into)):
            c_times, py_times = rounds(c_fn, py_fn, 1, 15)
            c_ms, py_ms = statistics.median(c_times) / 1e3, statistics.median(py_times) / 1e3
            print("packing %d (%5.1f MB)  %-14s C %6.1f [%6.1f] ms %5.0f MB/s   Python %6.1f "
                  "[%6.1f] ms %5.0f MB/s   Python / C %.2f [%.2f]"
                  % (packing, size, name, c_ms, min(c_times) / 1e3, megabytes / c_ms * 1e3,
                     py_ms, min(py_times) / 1e3, megabytes / py_ms * 1e3, py_ms / c_ms,
                     min(py_times) / min(c_times)))
        os.remove(path)


def main():
    print("vx from %s, libraries %s" % (os.path.dirname(vx.__file__),
                                        ", ".join(l._name for l in vx.lib.libraries.values())))
    render_overhead()
    with tempfile.TemporaryDirectory() as folder:
        mvd_speed(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
