"""vx: the volumetric display kit from Python, with NumPy.

The display is a stack of 20 planes of 1024 x 748 pixels. This package drives the kit's three
shared libraries through ctypes (no compiled extension): the display and its emulator
(``vx.Display``), the kit's files (``load_mvd`` / ``save_mvd``, ``load_tga`` / ``save_tga``,
``load_raw`` / ``save_raw``) and the interface card (``vx.Card``). Arrays are in (z, y, x)
order and are handed to C without copies; the sizes that the C interface leaves to its caller
are checked here first, so that a wrong dtype is a TypeError and a wrong shape, stride or region
a ValueError, never a write past a buffer. A failing status raises ``vx.VxError``.

    import numpy as np, vx
    volume = np.zeros(vx.VOLUME_SHAPE + (3,), dtype=np.uint8)    # (z, y, x, rgb)
    volume[:, 300:450, 400:600] = (255, 128, 0)
    with vx.Display(offscreen=True) as display:
        display.render_block(volume)
        display.save_snapshot("block.png")

The libraries are looked for in the folders of ``VX_LIBRARY_PATH``, beside the package, in
the prefix the package was installed into, then by the system's loader. ``vx.lib`` holds the
bare ctypes functions, one attribute per export.
"""

from . import _bindings, _errors
from . import constants as _constants
from .constants import *  # noqa: F401,F403  (the kit's numbers, VX_ prefix dropped)
from ._errors import VxError, status_text

lib = _bindings.load()
_errors.bind(lib)

from . import card as _card, display as _display, files as _files  # noqa: E402

_display.bind(lib)
_files.bind(lib)
_card.bind(lib)

from .card import Card  # noqa: E402
from .display import Display, EmulatorMessage  # noqa: E402
from .files import (load_mvd, load_mvd_into, load_raw, load_tga, load_tga_into,  # noqa: E402
                    parse_raw_filename, save_mvd, save_raw, save_tga)
from .words import pack_words, unpack_words  # noqa: E402

import atexit as _atexit  # noqa: E402

_atexit.register(_display._close_at_exit)

__version__ = "0.1.0"

__all__ = ["Card", "Display", "EmulatorMessage", "VxError", "lib", "load_mvd", "load_mvd_into",
           "load_raw", "load_tga", "load_tga_into", "pack_words", "parse_raw_filename",
           "save_mvd", "save_raw", "save_tga", "status_text", "unpack_words"]
__all__ += [name for name in dir(_constants) if name.isupper()]
