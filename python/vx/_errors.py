"""VxError: a status code other than VX_OK, with its name and the kit's text for it."""

import ctypes

from .constants import STATUS_NAMES


class VxError(Exception):
    """A function of the kit returned a status other than ``VX_OK``.

    Attributes:
        code: the status code (an int, ``vx.ERR_...``).
        name: its name, ``"VX_ERR_..."``.
        text: the kit's message for it (``vxUtilErrorString``), e.g. ``"invalid argument"``.
        function: the C function that returned it.
        detail: more that the kit said about it (the card's last error text), or None.
    """

    def __init__(self, code, function, detail=None):
        self.code = int(code)
        self.name = STATUS_NAMES.get(self.code, "status %d" % self.code)
        self.text = status_text(self.code)
        self.function = function
        self.detail = detail
        message = "%s: %s (%s)" % (function, self.text, self.name)
        if detail:
            message += ": " + detail
        super().__init__(message)


_error_string = None


def status_text(code):
    """The kit's message text for a status code ("no error", "invalid argument", ...)."""
    size = 64
    text = ctypes.create_string_buffer(size)
    _error_string(code & 0xFFFFFFFF, size, text)
    return text.value.decode("latin-1")


def bind(lib):
    global _error_string
    _error_string = lib.vxUtilErrorString


def check(status, function, detail=None):
    """Raises VxError for a status other than VX_OK."""
    if status:
        raise VxError(status, function, detail)
