"""vx.Card: the display's interface card (the vxhw driver) from Python."""

import ctypes

import numpy as np

from . import _arrays
from . import constants as c
from ._errors import VxError, check

_lib = None


def bind(lib):
    global _lib
    _lib = lib


# Words a sizing command announces, from its record (type, then arguments).
def _announced_words(record):
    kind = record[0]
    if kind == c.CMD_FULL_PLANE:
        return c.PLANE_PIXELS
    if kind == c.CMD_FULL_BLOCK:
        return c.VOLUME_PIXELS
    if kind == c.CMD_SUB_PLANE:
        x1, y1, x2, y2 = record[1:5]
        return (abs(x2 - x1) + 1) * (abs(y2 - y1) + 1)
    if kind == c.CMD_SUB_BLOCK:
        x1, y1, z1, x2, y2, z2 = record[1:7]
        return (abs(x2 - x1) + 1) * (abs(y2 - y1) + 1) * (abs(z2 - z1) + 1)
    return None


class Card:
    """The display's interface card, driven through vxhw (on Linux a simulated board).

    ``Card()`` initialises the driver (``vxHwInitialize``); ``info`` holds the board's
    description. ``close()`` (or leaving a ``with`` block) shuts it down. Then, per frame, a
    sizing command followed by its words::

        with vx.Card() as card:
            card.send_command(vx.CMD_FULL_PLANE)
            card.send_frame(words)        # uint32, one plane: 765,952 words

    A failure of the card raises vx.VxError (VX_ERR_OUTPUT_CARD) whose ``detail`` is the
    driver's last error text.
    """

    def __init__(self):
        self._frame = None  # the words the board may still be reading
        self._announced = 0
        self._open = False
        info = ctypes.create_string_buffer(256)
        status = _lib.vxHwInitialize(info)
        self.info = info.value.decode("latin-1")
        self._check(status, "vxHwInitialize")
        self._open = True

    def _check(self, status, function):
        if status:
            detail = self.last_error if status == c.ERR_OUTPUT_CARD else None
            raise VxError(status, function, detail)

    def _guard(self):
        if not self._open:
            raise RuntimeError("this vx.Card is closed")

    def close(self):
        """Waits for the last transfer and releases the board (``vxHwShutDown``)."""
        if not self._open:
            return
        self._open = False
        status = _lib.vxHwShutDown()
        self._frame = None
        self._check(status, "vxHwShutDown")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        return "<vx.Card %s>" % ("open" if self._open else "closed")

    @property
    def last_error(self):
        """The driver's last error text ("No error" when none); reading it resets it."""
        text = ctypes.create_string_buffer(64)
        _lib.vxHwGetLastErrorString(len(text), text)
        return text.value.decode("latin-1")

    @property
    def announced_words(self):
        """Words the next send_frame sends: those of the last sizing command (0 before one)."""
        return self._announced

    def send_command(self, kind, *arguments):
        """Sends a display command record: ``kind`` (vx.CMD_RESET 0 to vx.CMD_SUB_BLOCK 7)
        and up to six int arguments (vx.CMD_SUB_PLANE: x1, y1, x2, y2; vx.CMD_SUB_BLOCK: x1,
        y1, z1, x2, y2, z2, inclusive corners; the switches and swap: a value). A sizing
        command (4 to 7) sets the words the next send_frame must bring."""
        self._guard()
        record = [_arrays.check_range(kind, 0, 7, "the command type")]
        record += [_arrays.check_range(v, -2**31, 2**31 - 1, "a command argument")
                   for v in arguments]
        if len(record) > c.CMD_RECORD_INTS:
            raise ValueError("a command has at most six arguments")
        needed = {c.CMD_SUB_PLANE: 4, c.CMD_SUB_BLOCK: 6}.get(record[0], 0)
        if len(arguments) < needed:
            raise ValueError("command %d needs %d arguments" % (record[0], needed))
        record += [0] * (c.CMD_RECORD_INTS - len(record))
        words = (ctypes.c_int * c.CMD_RECORD_INTS)(*record)
        status = _lib.vxHwSendCommand(words)
        self._frame = None  # every send first waits for (or ends) the previous transfer
        self._check(status, "vxHwSendCommand")
        announced = _announced_words(record)
        if announced is not None:
            self._announced = announced

    def send_frame(self, words):
        """Sends plane words, a uint32 array of exactly the announced number of words (any
        shape, C-contiguous). The board reads them after this returns: the Card keeps the array
        until the next send, reset or close has returned; do not change it meanwhile."""
        self._guard()
        if not isinstance(words, np.ndarray):
            raise TypeError("words must be a NumPy array, not %s" % type(words).__name__)
        if words.dtype != _arrays.U32:
            raise TypeError("words has dtype %s; expected uint32 (little-endian) plane words"
                            % words.dtype)
        if words.size != self._announced:
            raise ValueError("the last sizing command announced %d words; this frame has %d"
                             % (self._announced, words.size))
        _arrays.require_layout(words, "words")
        status = _lib.vxHwSendData(words.ctypes.data)
        self._frame = words
        self._check(status, "vxHwSendData")

    def reset(self):
        """Resets the card by pulsing both strobe lines (``vxHwDoGlobalReset``)."""
        self._guard()
        result = _lib.vxHwDoGlobalReset()
        self._frame = None  # the reset ends the transfer in flight
        if result:
            raise VxError(c.ERR_OUTPUT_CARD, "vxHwDoGlobalReset",
                          "the board refused a line change (%d)" % result)

    @staticmethod
    def geometry():
        """(width, height, planes) of the display as the driver knows it."""
        values = []
        value = ctypes.c_int()
        for index in range(3):
            check(_lib.vxHwGet(index, ctypes.byref(value)), "vxHwGet")
            values.append(value.value)
        return tuple(values)
