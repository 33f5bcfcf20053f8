#!/usr/bin/env python3
"""A volume made with NumPy, a lit sphere and a helix, shown in the emulator and saved as an
MVD file and as a PNG snapshot of the emulator's picture.

    python3 volume_scene.py [--offscreen] [--seconds N] [--out FOLDER]

The volume is an array of (z, y, x, rgb) voxels, 20 x 748 x 1024 x 3, handed to the display as
a voxel block (data format 76). Without an X display (DISPLAY unset), or with --offscreen, the
emulator draws offscreen; with a window the program keeps it up for --seconds (or until it is
closed). It writes scene.png and scene.mvd into --out (the current folder by default).
"""

import argparse
import os
import time

import numpy as np

import vx

DEPTH, HEIGHT, WIDTH = vx.VOLUME_SHAPE


def coordinates():
    """Voxel centres in scene units: x and y in pixels scaled so that the 748 rows span -1..1,
    z across the 20 planes also -1..1 (the planes lie far apart compared with the pixels)."""
    z = np.linspace(-1.0, 1.0, DEPTH, dtype=np.float32)[:, None, None]
    y = ((np.arange(HEIGHT, dtype=np.float32) - (HEIGHT - 1) / 2) / (HEIGHT / 2))[None, :, None]
    x = ((np.arange(WIDTH, dtype=np.float32) - (WIDTH - 1) / 2) / (HEIGHT / 2))[None, None, :]
    return x, y, z


def add_sphere(volume, centre, radius, colour, light):
    """A shell of the sphere, each voxel lit by its normal (ambient plus diffuse)."""
    x, y, z = coordinates()
    light = np.asarray(light, dtype=np.float32)
    light /= np.linalg.norm(light)
    for plane in range(DEPTH):
        dx, dy, dz = x[0] - centre[0], y[0] - centre[1], z[plane] - centre[2]
        r = np.sqrt(dx * dx + dy * dy + dz * dz)
        shell = np.abs(r - radius) < 0.035 + 0.5 * abs(float(dz[0, 0])) / DEPTH
        if not shell.any():
            continue
        lit = (dx * light[0] + dy * light[1] + dz * light[2]) / np.maximum(r, 1e-6)
        shade = 0.25 + 0.75 * np.clip(lit, 0.0, 1.0)
        volume[plane][shell] = (np.asarray(colour, np.float32) * shade[shell][:, None]).astype(
            np.uint8)


def add_helix(volume, centre, radius, height, turns, tube):
    """A helix around a vertical axis, a tube of `tube` pixels, coloured from bottom to top."""
    t = np.linspace(0.0, 1.0, 6000, dtype=np.float32)
    angle = 2 * np.pi * turns * t
    px = centre[0] + radius * np.cos(angle)
    py = centre[1] + height * (0.5 - t)
    pz = centre[2] + radius * np.sin(angle)
    columns = np.round(px * HEIGHT / 2 + (WIDTH - 1) / 2).astype(int)
    rows = np.round(py * HEIGHT / 2 + (HEIGHT - 1) / 2).astype(int)
    planes = np.round((pz + 1) / 2 * (DEPTH - 1)).astype(int)
    colours = np.stack([80 + 175 * t, 255 - 200 * t, 255 + 0 * t], axis=1).astype(np.uint8)
    oy, ox = np.mgrid[-tube:tube + 1, -tube:tube + 1]
    disc = ox * ox + oy * oy <= tube * tube
    oy, ox = oy[disc], ox[disc]
    r = np.clip(rows[:, None] + oy[None, :], 0, HEIGHT - 1)
    c = np.clip(columns[:, None] + ox[None, :], 0, WIDTH - 1)
    p = np.broadcast_to(np.clip(planes, 0, DEPTH - 1)[:, None], r.shape)
    volume[p, r, c] = np.broadcast_to(colours[:, None, :], r.shape + (3,))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--offscreen", action="store_true", help="draw without a window")
    parser.add_argument("--seconds", type=float, default=10.0,
                        help="how long the window stays up (default 10)")
    parser.add_argument("--out", default=".", help="folder for scene.png and scene.mvd")
    args = parser.parse_args()
    offscreen = args.offscreen or not os.environ.get("DISPLAY")
    os.makedirs(args.out, exist_ok=True)

    volume = np.zeros(vx.VOLUME_SHAPE + (3,), dtype=np.uint8)  # (z, y, x, rgb)
    add_sphere(volume, centre=(-0.55, 0.0, 0.0), radius=0.7, colour=(255, 150, 40),
               light=(-0.6, -0.8, -0.5))
    add_helix(volume, centre=(0.9, 0.0, 0.0), radius=0.35, height=1.7, turns=3.0, tube=7)

    png = os.path.join(args.out, "scene.png")
    mvd = os.path.join(args.out, "scene.mvd")
    with vx.Display(offscreen=offscreen) as display:
        display.gamma = 1.0  # show the colours as they were made
        display.render_block(volume)  # uint8 (z, y, x, 3): data format 76, the whole volume
        display.set_camera(3.2, 12.0, -28.0, 0.0)  # turned, to show the depth
        display.update()
        display.save_snapshot(png)
        picture = display.snapshot()
        print("snapshot %s: %d x %d pixels, %d lit" % (png, picture.shape[1], picture.shape[0],
                                                     np.count_nonzero(picture.any(axis=2))))

        # The same volume as plane words (their colours' five high bits), in an MVD file.
        words = vx.pack_words(volume)
        vx.save_mvd(mvd, words, packing=vx.MVD_COLOR15_RLE, comment="a lit sphere and a helix")
        loaded, comment = vx.load_mvd(mvd)
        assert (loaded == words).all()
        print("volume %s: %d bytes for %d voxels, comment %r, reads back equal"
              % (mvd, os.path.getsize(mvd), loaded.size, comment))

        if not offscreen:
            print("showing it for %g s; close the window to end sooner" % args.seconds)
            end = time.monotonic() + args.seconds
            while time.monotonic() < end and display.process_events():
                display.update()  # the camera keys turn and zoom the view
                time.sleep(0.02)


if __name__ == "__main__":
    main()
