"""The C functions of the three libraries with their argument and result types.

Without ``argtypes`` ctypes would pass a Python float as a double and an int as whatever fits,
and read every result as an int; each export therefore gets its prototype here, written after
the headers ``vx.h``, ``vxUtil.h`` and ``vxhw.h`` (a test holds the two against each other).
Data pointers are ``c_void_p`` so that an array's address (an int) passes without a ctypes
object being made per call.

The three exports with C++ linkage are looked up by their decorated names: the Itanium name
that GCC and MinGW give them, then the MSVC name for the process's pointer size.
"""

import ctypes
from ctypes import (CFUNCTYPE, POINTER, c_char_p, c_double, c_float, c_int, c_ubyte, c_uint,
                    c_ushort, c_void_p)

from . import _loader


class VXbuffer(ctypes.Structure):
    """The frame-buffer record that the allocating loaders of vxUtil fill."""

    _fields_ = [
        ("width", c_int),
        ("height", c_int),
        ("depth", c_int),
        ("data", c_void_p),
        ("comment", c_void_p),  # char *, read with ctypes.string_at
    ]


# void (*)(unsigned int *words)
FrameCallback = CFUNCTYPE(None, c_void_p)
# void (*)(const char *caption, const char *text)
MessageHandler = CFUNCTYPE(None, c_char_p, c_char_p)

_P_INT = POINTER(c_int)
_P_BUFFER = POINTER(VXbuffer)
_WIDE = ctypes.sizeof(c_void_p) == 8

# (library, name or decorated names, restype, argtypes)
PROTOTYPES = [
    # ---- vx: lifecycle and queries
    ("vx", "vxInitialize", c_uint, [c_int]),
    ("vx", "vxShutdown", c_uint, []),
    ("vx", "vxGlobalReset", c_uint, []),
    ("vx", "vxGetLastHardwareError", c_uint, [c_int, c_int]),
    ("vx", "vxGet", c_uint, [c_uint, c_void_p]),
    # ---- vx: render modes, frames and display commands
    ("vx", "vxSetRenderMode", c_uint, [c_int] * 7),
    ("vx", "vxRenderBuffer", c_uint, [c_void_p, c_void_p]),
    ("vx", "vxRender", c_uint, [c_int] * 7 + [c_void_p, c_void_p]),
    ("vx", "vxSwapBuffers", c_uint, []),
    ("vx", "vxClear", c_uint, []),
    ("vx", "vxSetFlag", c_uint, [c_int, c_int]),
    ("vx", "vxSetDataFormat", c_uint, [c_uint]),
    ("vx", "vxGetDataFormatSize", c_uint, [c_int, _P_INT]),
    # ---- vx: depth mapping
    ("vx", "vxSetNearFarClipPlanes", c_uint, [c_double, c_double]),
    ("vx", "vxSetMinDepthFunc", c_uint, [c_uint, c_uint, c_uint]),
    ("vx", "vxSetMaxDepthFunc", c_uint, [c_uint, c_uint, c_uint]),
    ("vx", "vxSetMinDepths", c_uint, [c_ushort]),
    ("vx", "vxSetMinDepthz", c_uint, [c_ubyte]),
    ("vx", "vxSetMaxDepths", c_uint, [c_ushort]),
    ("vx", "vxSetMaxDepthz", c_uint, [c_ubyte]),
    # ---- vx: intensity and frame callback
    ("vx", "vxSetGammaFactor", c_uint, [c_float]),
    ("vx", "vxSetContrast", c_uint, [c_float]),
    ("vx", "vxSetBrightnessOffset", c_uint, [c_float]),
    ("vx", "vxSetCallBackFunction", c_uint, [FrameCallback]),
    ("vx", "vxSetHiddenCallBackFunction", c_uint, [FrameCallback]),
    # ---- vx: emulator
    ("vx", "vxEmuProcessMessages", c_int, []),
    ("vx", "vxEmuReadPlane", c_uint, [c_int, c_int, c_void_p]),
    ("vx", "vxEmuSaveSnapshot", c_uint, [c_char_p]),
    ("vx", "vxEmuGetSnapshot", c_uint, [c_void_p, c_int, _P_INT, _P_INT]),
    ("vx", "vxEmuSetMessageHandler", None, [MessageHandler]),
    ("vx", "vxEmuRunMenuCommand", c_uint, [c_int]),
    ("vx", "vxEmuSetCamera", c_uint, [c_float] * 4),
    ("vx", "vxEmuSetOffscreen", c_uint, [c_int]),
    ("vx", ("vxEmuUpdateDisplay", "_Z18vxEmuUpdateDisplayv", "?vxEmuUpdateDisplay@@YAIXZ"),
     c_uint, []),
    # ---- vxUtil: status messages and VXbuffer
    ("vxUtil", "vxUtilErrorString", None, [c_uint, c_int, c_char_p]),
    ("vxUtil", "vxUtilGetMaxLengthOfErrorString", c_int, []),
    ("vxUtil", "vxUtilGetNumberOfErrorCodes", c_int, []),
    ("vxUtil", "vxUtilInitializeVXbuffer", c_uint, [_P_BUFFER]),
    ("vxUtil", "vxUtilFreeVXbuffer", c_uint, [_P_BUFFER]),
    # ---- vxUtil: frame operations and render shortcuts
    ("vxUtil", "vxUtilInvertBufferY", c_uint, [c_int, c_int, c_int, c_void_p]),
    ("vxUtil", "vxUtilCopySubBuffer", c_uint,
     [c_int, c_int, c_int, c_int, c_void_p, c_int, c_int, c_int, c_int, c_int, c_int, c_void_p]),
    ("vxUtil", "vxUtilSetFullPlane", c_uint, []),
    ("vxUtil", "vxUtilSetFullBlock", c_uint, []),
    ("vxUtil", "vxUtilSetSubPlane", c_uint, [c_int] * 4),
    ("vxUtil", "vxUtilSetSubBlock", c_uint, [c_int] * 6),
    ("vxUtil", "vxUtilRenderFullPlane", c_uint, [c_void_p, c_void_p]),
    ("vxUtil", "vxUtilRenderFullBlock", c_uint, [c_void_p]),
    ("vxUtil", "vxUtilRenderSubPlane", c_uint, [c_int] * 4 + [c_void_p, c_void_p]),
    ("vxUtil", "vxUtilRenderSubBlock", c_uint, [c_int] * 6 + [c_void_p]),
    # ---- vxUtil: files
    ("vxUtil", "vxUtilSaveMVDFile", c_uint,
     [c_char_p, c_int, c_int, c_int, c_int, c_void_p, c_char_p]),
    ("vxUtil", "vxUtilLoadMVDFile", c_uint, [c_char_p, _P_BUFFER]),
    ("vxUtil", ("vxUtilLoadMVDFileNA", "_Z19vxUtilLoadMVDFileNAPKcPiS1_S1_PviPc",
                "?vxUtilLoadMVDFileNA@@YAIPEBDPEAH11PEAXHPEAD@Z" if _WIDE
                else "?vxUtilLoadMVDFileNA@@YAIPBDPAH11PAXHPAD@Z"),
     c_uint, [c_char_p, _P_INT, _P_INT, _P_INT, c_void_p, c_int, c_char_p]),
    ("vxUtil", "vxUtilSaveBufferAsTGA", c_uint,
     [c_char_p, c_int, c_int, c_uint, c_void_p, c_void_p, c_char_p]),
    ("vxUtil", "vxUtilSaveMVD32AsTGA", c_uint, [c_char_p, c_int, c_int, c_void_p, c_char_p]),
    ("vxUtil", "vxUtilLoadTGA", c_uint, [c_char_p, c_uint, _P_BUFFER, _P_INT]),
    ("vxUtil", ("vxUtilLoadTGANA", "_Z15vxUtilLoadTGANAPKcjPiS1_PviPcS1_",
                "?vxUtilLoadTGANA@@YAIPEBDIPEAH1PEAXHPEAD1@Z" if _WIDE
                else "?vxUtilLoadTGANA@@YAIPBDIPAH1PAXHPAD1@Z"),
     c_uint, [c_char_p, c_uint, _P_INT, _P_INT, c_void_p, c_int, c_char_p, _P_INT]),
    ("vxUtil", "vxUtilSaveRAW", c_uint,
     [c_char_p, c_int, c_int, c_int, c_int, c_void_p, c_int, c_char_p]),
    ("vxUtil", "vxUtilLoadRAW", c_uint, [c_char_p, c_int, c_int, c_int, c_int, c_void_p]),
    ("vxUtil", "vxUtilParseRAWFilename", c_uint, [c_char_p] + [_P_INT] * 5),
    # ---- vxhw
    ("vxhw", "vxHwSendCommand", c_uint, [_P_INT]),
    ("vxhw", "vxHwSendData", c_uint, [c_void_p]),
    ("vxhw", "vxHwDoGlobalReset", c_int, []),
    ("vxhw", "vxHwGet", c_uint, [c_int, _P_INT]),
    ("vxhw", "vxHwInitialize", c_uint, [c_char_p]),
    ("vxhw", "vxHwShutDown", c_uint, []),
    ("vxhw", "vxHwGetLastErrorString", c_uint, [c_int, c_char_p]),
]


class CApi:
    """The bare ctypes functions of the kit, one attribute per export (plain C names).

    ``vx.lib.vxRenderBuffer`` and so on: no checks beyond ctypes' own, status codes returned as
    ints. ``libraries`` holds the three loaded ``ctypes.CDLL`` objects by library name, and
    ``symbols`` the exported name each function was found under.
    """

    def __init__(self, libraries):
        self.libraries = libraries
        self.symbols = {}
        for library, names, restype, argtypes in PROTOTYPES:
            if isinstance(names, str):
                names = (names,)
            function = None
            for symbol in names[1:] or names:
                try:
                    function = getattr(libraries[library], symbol)
                except AttributeError:
                    continue
                self.symbols[names[0]] = symbol
                break
            if function is None:
                raise ImportError("vx: the library %s does not export %s (looked for %s)"
                                  % (library, names[0], ", ".join(names[1:] or names)),
                                  name="vx")
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, names[0], function)


def load():
    return CApi(_loader.load_libraries())
