#!/usr/bin/env python3
"""A two-dimensional frame with depth, through a TGA file, rendered as a plane frame.

    python3 tga_frame.py [--offscreen] [--seconds N] [--out FOLDER]

A rippled surface is drawn with NumPy as a colour image (red, green, blue, unused) and a 16-bit
depth per pixel. save_tga stores it as a 32-bit TGA image whose alpha channel carries the
depth, scaled to 0..254 (data format 70 with its depth array). load_tga reads the image back
as red, green, blue and an 8-bit depth (format 72), and render_plane spreads its pixels over
the 20 planes by that depth. Writes surface.tga and surface.png (the emulator's picture, seen
from the side so that the depth shows) into --out.
"""

import argparse
import os
import time

import numpy as np

import vx


def surface():
    """Colour and depth of a rippled disc seen from the front: depth grows with the height."""
    y, x = np.mgrid[0:vx.PLANE_HEIGHT, 0:vx.PLANE_WIDTH].astype(np.float32)
    x = (x - vx.PLANE_WIDTH / 2) / (vx.PLANE_HEIGHT / 2)
    y = (y - vx.PLANE_HEIGHT / 2) / (vx.PLANE_HEIGHT / 2)
    r = np.sqrt(x * x + y * y)
    height = np.cos(r * 9.0) * np.exp(-1.5 * r)  # -1 .. 1
    inside = r < 0.95
    colour = np.zeros(vx.PLANE_SHAPE + (4,), dtype=np.uint8)
    level = (height + 1) / 2
    colour[..., 0] = (60 + 195 * level) * inside
    colour[..., 1] = (200 - 120 * level) * inside
    colour[..., 2] = (255 - 200 * level) * inside
    depth = np.where(inside, (level * 60000).astype(np.uint16), 65535).astype(np.uint16)
    return colour, depth


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--offscreen", action="store_true", help="draw without a window")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="how long the window stays up (default 10)")
    parser.add_argument("--out", default=".", help="folder for surface.tga and surface.png")
    args = parser.parse_args()
    offscreen = args.offscreen or not os.environ.get("DISPLAY")
    os.makedirs(args.out, exist_ok=True)

    colour, depth = surface()
    tga = os.path.join(args.out, "surface.tga")
    vx.save_tga(tga, colour, depth, comment="a rippled disc")  # RGBX + 16-bit depth: format 70
    image, comment = vx.load_tga(tga)  # (748, 1024, 4): red, green, blue, 8-bit depth (72)
    print("image %s: %d x %d, comment %r, depths %d..%d"
          % (tga, image.shape[1], image.shape[0], comment, image[..., 3].min(),
             image[..., 3].max()))

    png = os.path.join(args.out, "surface.png")
    with vx.Display(offscreen=offscreen) as display:
        display.gamma = 1.0
        # The far cut: pixels at 8-bit depth 254 and beyond (outside the disc) go black.
        display.depth_scan = vx.DEPTHSCAN_BLANK_FAR
        display.user_depth_bounds8 = (0, 254)
        display.render_plane(image)  # uint8 (748, 1024, 4) without a depth array: format 72
        display.set_camera(3.0, 25.0, -60.0, 0.0)
        display.update()
        display.save_snapshot(png)
        print("snapshot %s; depth range %d..%d over the 20 planes"
              % (png, *display.depth_bounds8))
        if not offscreen:
            print("showing it for %g s; close the window to end sooner" % args.seconds)
            end = time.monotonic() + args.seconds
            while time.monotonic() < end and display.process_events():
                display.update()
                time.sleep(0.02)


if __name__ == "__main__":
    main()
