"""vx.Display: the volumetric display (here its emulator) from Python."""

import ctypes
import threading
import warnings

import numpy as np

from . import _arrays
from . import constants as c
from ._bindings import FrameCallback, MessageHandler
from ._errors import VxError, check

_lib = None
_NO_CALLBACK = FrameCallback()  # a null function pointer: the kit's built-in no-op
_open_display = None  # the one open Display; the kit's state is process-global

_DISPLAY_MODE_COMMANDS = {
    "normal": c.MENU_NORMAL_DISPLAY,
    "individual": c.MENU_INDIVIDUAL_DISPLAY,
    "flat": c.MENU_FLAT_DISPLAY,
    "none": c.MENU_NO_DISPLAY,
    c.EMU_DISPLAY_NORMAL: c.MENU_NORMAL_DISPLAY,
    c.EMU_DISPLAY_INDIVIDUAL: c.MENU_INDIVIDUAL_DISPLAY,
    c.EMU_DISPLAY_FLAT: c.MENU_FLAT_DISPLAY,
    c.EMU_DISPLAY_NONE: c.MENU_NO_DISPLAY,
}


class EmulatorMessage(UserWarning):
    """A message of the emulator (the text of a message box it would have shown)."""


def _message(caption, text):
    caption = (caption or b"").decode("latin-1")
    text = (text or b"").decode("latin-1")
    display = _open_display
    try:
        if display is not None:
            display.messages.append((caption, text))
        warnings.warn("%s: %s" % (caption, text), EmulatorMessage, stacklevel=2)
    except BaseException as error:  # raised again when the call into the kit returns
        if display is not None and display._pending is None:
            display._pending = error


# Installed once for the life of the process: the emulator's message boxes are modal and would
# block a script (or wait forever on a server) until somebody clicked them away.
_message_handler = MessageHandler(_message)


def bind(lib):
    global _lib
    _lib = lib
    lib.vxEmuSetMessageHandler(_message_handler)


class Display:
    """The volumetric display, shown by the kit's emulator (a window, or offscreen).

    ``Display(offscreen=False, buffer_pixels=0)`` initialises the kit (``vxInitialize``) and
    ``close()`` shuts it down (``vxShutdown``); use it as a context manager::

        with vx.Display(offscreen=True) as display:
            display.render_block(volume)            # (z, y, x) array
            picture = display.snapshot()            # (height, width, 3) uint8

    One Display can be open at a time, and it is used from the thread that opened it. Settings
    are properties (``gamma``, ``contrast``, ``brightness``, ``near_clip``, ``far_clip``,
    ``linearize_depth``, ``depth_scan``, ``user_depth_bounds16`` / ``8``, ``swap_on_write``,
    ``clear_on_swap``); each reads the kit's value back where the kit can answer for it.

    Arrays are (z, y, x): a frame is (height, width[, channels]), a volume (depth, height,
    width[, channels]). They go to C without being copied; an array of the wrong dtype raises
    TypeError, one of the wrong shape, strides or region raises ValueError, before anything
    reaches C. A status other than VX_OK raises vx.VxError.

    The emulator's message boxes are routed to ``messages`` (a list of (caption, text)) and
    issued as ``vx.EmulatorMessage`` warnings, so no modal box can block a script.
    """

    def __init__(self, offscreen=False, buffer_pixels=0):
        global _open_display
        buffer_pixels = _arrays.as_int(buffer_pixels, "buffer_pixels")
        if not -2**31 <= buffer_pixels < 2**31:
            raise ValueError("buffer_pixels must fit an int")
        self.messages = []
        self._pending = None
        self._open = False
        self._thread = threading.get_ident()
        self._in_callback = False
        self._on_frame = None
        self._c_callback = FrameCallback(self._frame)
        self._frame_shape = (0, 0)
        self._plane_key = self._plane_choice = None
        self._format = None  # the data format last set, None after start-up
        self._region = None  # (mode, x, y, z, width, height, depth) last sent
        self._user_bounds16 = (0, 0)
        self._user_bounds8 = (0, 0)
        self._int = ctypes.c_int()
        self._query = ctypes.create_string_buffer(8)
        if _open_display is not None or self._get_int(c.GET_INITIALIZED):
            raise VxError(c.ERR_ALREADY_INITIALIZED, "vxInitialize",
                          "another vx.Display is open; close it first")
        check(_lib.vxEmuSetOffscreen(1 if offscreen else 0), "vxEmuSetOffscreen")
        _open_display = self
        status = _lib.vxInitialize(buffer_pixels)
        self._open = status == c.OK
        pending, self._pending = self._pending, None
        if pending is not None or status:
            # A start-up that raises leaves nothing open behind it.
            if self._open:
                self.close()
            _open_display = None
            if pending is not None:
                raise pending
            check(status, "vxInitialize")

    # ---- lifecycle ---------------------------------------------------------------------------

    def close(self):
        """Shuts the kit down (``vxShutdown``): closes the emulator window, frees the scratch
        buffers. Closing twice is harmless."""
        global _open_display
        if not self._open:
            return
        self._guard()
        self._open = False
        _lib.vxSetCallBackFunction(_NO_CALLBACK)
        self._on_frame = None
        try:
            self._call(_lib.vxShutdown, "vxShutdown")
        finally:
            _open_display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @property
    def is_open(self):
        return self._open

    def __repr__(self):
        return "<vx.Display %s>" % ("open" if self._open else "closed")

    # ---- calls into C ------------------------------------------------------------------------

    def _guard(self):
        if self._in_callback:
            raise RuntimeError("the display cannot be changed or drawn from inside the on_frame "
                               "callback; the kit's work buffer is in use")
        if not self._open:
            raise RuntimeError("this vx.Display is closed")
        if threading.get_ident() != self._thread:
            raise RuntimeError("a vx.Display is used from the thread that opened it")

    def _call(self, function, name, *args):
        status = function(*args)
        self._raise_pending()
        check(status, name)
        return status

    def _raise_pending(self):
        # An exception of the frame callback or the message handler, kept while C ran.
        pending = self._pending
        if pending is not None:
            self._pending = None
            raise pending

    def _get_int(self, query):
        check(_lib.vxGet(query, ctypes.addressof(self._int)), "vxGet")
        return self._int.value

    def _get(self, query, ctype):
        check(_lib.vxGet(query, ctypes.addressof(self._query)), "vxGet")
        return ctype.from_buffer(self._query).value

    # ---- frames ------------------------------------------------------------------------------

    def render_plane(self, colour, depth=None, region=None, order="rgb"):
        """Shows a two-dimensional frame whose pixels carry a depth (render modes 401, 402).

        The data format comes from the arrays and ``order``:

        ==========================  =================  ===================  ============
        colour                      depth              order                format
        ==========================  =================  ===================  ============
        uint8 (h, w, 3)             uint16 (h, w)      "rgb"                68 RGB_Z16
        uint8 (h, w, 3)             uint16 (h, w)      "bgr"                69 BGR_Z16
        uint8 (h, w, 4)             uint16 (h, w)      "rgb" / "rgbx"       70 RGBX_Z16
        uint8 (h, w, 4)             uint16 (h, w)      "bgr" / "xbgr"       71 XBGR_Z16
        uint8 (h, w, 4)             None               "rgb" / "rgbz"       72 RGBZ
        uint8 (h, w, 4)             None               "bgr" / "bgrz"       73 BGRZ
        uint8 (h, w, 4)             None               "rgbp"               74 RGBP
        uint32 (h, w) plane words   None               "rgb" (default)      75 MVD32
        ==========================  =================  ===================  ============

        The byte of a 4-byte pixel that is not colour is unused (70: byte 3; 71: byte 0,
        "xbgr"), an 8-bit depth (72, 73) or a plane index in its low 5 bits (74). uint16 and
        uint32 arrays are little-endian.

        region: None for the whole plane (the frame is then 748 x 1024), ``(x, y)`` for a
            rectangle of the frame's size at that origin, or ``(x, y, width, height)``; it must
            lie inside the 1024 x 748 plane and match the frame's shape.

        The arrays are handed to C without a copy and must be C-contiguous. With a depth
        array (formats 68 to 71) the kit rewrites ``depth`` in place with the mapped depths,
        so it must be writeable (pass a copy to keep the original), and under depth scan 203
        it also zeroes the cut pixels of ``colour``, which must then be writeable too.

        The on_frame callback, if any, sees the converted frame before it is shown.
        """
        self._guard()
        # A script shows frames of one kind over and over: the format and region that the last
        # call's array kinds and arguments gave are kept, keyed by everything they depend on.
        try:
            key = (type(colour), colour.dtype, colour.shape, order, type(depth),
                   None if depth is None else (depth.dtype, depth.shape),
                   None if region is None else (tuple(region), tuple(map(type, region))))
        except (AttributeError, TypeError):
            key = None
        if key is not None and key == self._plane_key:
            fmt, mode, shape = self._plane_choice
        else:
            fmt, shape = _arrays.plane_format(colour, depth, order)
            height, width = shape
            if region is None:
                if shape != c.PLANE_SHAPE:
                    raise ValueError("a frame of %d x %d pixels (width x height) is not the "
                                     "whole plane; give region=(x, y) or (x, y, %d, %d)"
                                     % (width, height, width, height))
                mode = (c.RENDER_FULL_PLANE, 0, 0, 0, 0, 0, 0)
            else:
                mode = self._plane_region(region, width, height)
            if key is not None:
                self._plane_key, self._plane_choice = key, (fmt, mode, shape)
        _arrays.require_layout(colour, "colour",
                               writeable=fmt in _arrays.DEPTH_BUFFER_FORMATS
                               and self._get_int(c.GET_DEPTH_SCAN_METHOD)
                               == c.DEPTHSCAN_BLANK_FAR)
        if depth is not None:
            _arrays.require_layout(depth, "depth", writeable=True)
            depth_address = depth.ctypes.data
        else:
            depth_address = None
        if fmt != self._format or mode != self._region:
            self._select(fmt, mode)
        self._frame_shape = shape
        status = _lib.vxRenderBuffer(colour.ctypes.data, depth_address)
        if self._pending is not None:
            self._raise_pending()
        if status:
            raise VxError(status, "vxRenderBuffer")

    def render_block(self, volume, origin=(0, 0, 0), order="rgb"):
        """Shows a block of voxels, written straight into planes z .. z + depth - 1 (render
        modes 403, 404). The volume is (z, y, x) and its format comes from its dtype, shape and
        ``order``:

        ===============================  ===================  ============
        volume                           order                format
        ===============================  ===================  ============
        uint32 (d, h, w) plane words     "rgb" (default)      75 MVD32
        uint8 (d, h, w, 3)               "rgb"                76 RGB
        uint8 (d, h, w, 3)               "bgr"                77 BGR
        uint8 (d, h, w, 4)               "rgb" / "rgbx"       78 RGBX
        uint8 (d, h, w, 4)               "bgr" / "xbgr"       79 XBGR
        uint16 (d, h, w) grey            "rgb" (default)      80 GRAY16 (high byte shown)
        uint8 (d, h, w) grey             "rgb" (default)      81 GRAY8
        ===============================  ===================  ============

        origin: (x, y, z) of the block's first voxel; the block must lie inside the 1024 x 748
            x 20 volume. A whole volume at (0, 0, 0) uses the full-block mode.

        The array goes to C without a copy and must be C-contiguous; it is only read. A block
        larger than the kit's scratch buffers travels in chunks of whole planes and is shown at
        once. The on_frame callback is not called for blocks.
        """
        self._guard()
        fmt, (depth, height, width) = _arrays.block_format(volume, order)
        x, y, z = self._origin(origin, 3)
        if (x, y, z) == (0, 0, 0) and (depth, height, width) == c.VOLUME_SHAPE:
            mode = (c.RENDER_FULL_BLOCK, 0, 0, 0, 0, 0, 0)
        else:
            self._check_box(x, y, z, width, height, depth)
            mode = (c.RENDER_SUB_BLOCK, x, y, z, width, height, depth)
        _arrays.require_layout(volume, "volume")
        self._select(fmt, mode)
        self._call(_lib.vxRenderBuffer, "vxRenderBuffer", volume.ctypes.data, None)

    def _origin(self, origin, count):
        try:
            values = tuple(origin)
        except TypeError:
            raise TypeError("the origin must be a tuple of %d ints" % count) from None
        if len(values) != count:
            raise ValueError("the origin has %d values, not %d" % (count, len(values)))
        return tuple(_arrays.as_int(v, "an origin coordinate") for v in values)

    def _plane_region(self, region, width, height):
        try:
            values = tuple(region)
        except TypeError:
            raise TypeError("region must be None, (x, y) or (x, y, width, height)") from None
        if len(values) == 2:
            x, y = self._origin(values, 2)
        elif len(values) == 4:
            x, y, rw, rh = (_arrays.as_int(v, "a region value") for v in values)
            if (rh, rw) != (height, width):
                raise ValueError("region %s is %d x %d pixels, the frame %d x %d (width x "
                                 "height)" % (values, rw, rh, width, height))
        else:
            raise ValueError("region must be None, (x, y) or (x, y, width, height)")
        self._check_box(x, y, 0, width, height, 1)
        return (c.RENDER_SUB_PLANE, x, y, 0, width, height, 0)

    @staticmethod
    def _check_box(x, y, z, width, height, depth):
        if width < 1 or height < 1 or depth < 1:
            raise ValueError("an empty region (%d x %d x %d) cannot be shown"
                             % (width, height, depth))
        if (x < 0 or y < 0 or z < 0 or x + width > c.PLANE_WIDTH
                or y + height > c.PLANE_HEIGHT or z + depth > c.NUM_PLANES):
            raise ValueError("the region at (x %d, y %d, z %d) of %d x %d x %d does not lie "
                             "inside the 1024 x 748 x 20 volume"
                             % (x, y, z, width, height, depth))

    def _select(self, fmt, mode):
        # The kit keeps both; they are sent again only when they change.
        if fmt != self._format:
            self._call(_lib.vxSetDataFormat, "vxSetDataFormat", fmt)
            self._format = fmt
        if mode != self._region:
            self._region = None
            self._call(_lib.vxSetRenderMode, "vxSetRenderMode", *mode)
            self._region = mode

    # ---- the frame callback ------------------------------------------------------------------

    def on_frame(self, fn):
        """Installs ``fn(words)``, called once per plane frame (render_plane) after conversion
        and before the frame is shown; ``None`` removes it. Returns ``fn``, so it also serves
        as a decorator.

        ``words`` is a (height, width) uint32 view of the region's plane words in the kit's
        work buffer: the callback may change them, and what it leaves is what the display
        receives. The view is valid only during the call (copy it to keep it). An exception
        raised by ``fn`` is raised again by render_plane once the frame has been shown; a call
        that changes or draws the display from inside ``fn`` raises RuntimeError.
        """
        self._guard()
        if fn is not None and not callable(fn):
            raise TypeError("on_frame takes a callable or None")
        self._on_frame = fn
        self._call(_lib.vxSetCallBackFunction, "vxSetCallBackFunction",
                   self._c_callback if fn is not None else _NO_CALLBACK)
        return fn

    def _frame(self, address):
        # Runs inside vxRenderBuffer. ctypes would only print an exception raised here, so it
        # is kept and raised again when vxRenderBuffer has returned.
        try:
            height, width = self._frame_shape
            words = (ctypes.c_uint32 * (height * width)).from_address(address)
            view = np.frombuffer(words, dtype=_arrays.U32).reshape(height, width)
            self._in_callback = True
            try:
                self._on_frame(view)
            finally:
                self._in_callback = False
        except BaseException as error:
            if self._pending is None:
                self._pending = error

    # ---- display commands --------------------------------------------------------------------

    def swap(self):
        """Swaps the front and back plane stores (needed when swap_on_write is off)."""
        self._guard()
        self._call(_lib.vxSwapBuffers, "vxSwapBuffers")

    def clear(self):
        """Blanks both plane stores."""
        self._guard()
        self._call(_lib.vxClear, "vxClear")

    def update(self):
        """Redraws the emulator's picture from the front store (``vxEmuUpdateDisplay``)."""
        self._guard()
        _lib.vxEmuUpdateDisplay()  # always 0
        self._raise_pending()

    def process_events(self):
        """Handles the emulator window's pending events (menu, resize, close) without
        blocking. Returns True while the display runs, False once the user closed the window."""
        self._guard()
        running = _lib.vxEmuProcessMessages()
        self._raise_pending()
        return running == 1

    # ---- reading back ------------------------------------------------------------------------

    def read_plane(self, plane, store="front"):
        """Plane ``plane`` (0..19) of the front or back store as a (748, 1024, 3) uint8 array of
        red, green, blue, as the application wrote it."""
        self._guard()
        plane = _arrays.check_range(plane, 0, c.NUM_PLANES - 1, "plane")
        stores = {"front": 0, "back": 1}
        if store not in stores:
            raise ValueError("store must be 'front' or 'back', not %r" % (store,))
        rgb = np.empty((c.PLANE_HEIGHT, c.PLANE_WIDTH, 3), dtype=np.uint8)
        self._call(_lib.vxEmuReadPlane, "vxEmuReadPlane", stores[store], plane, rgb.ctypes.data)
        return rgb

    def snapshot(self):
        """The emulator's last drawn picture as a (height, width, 3) uint8 array of red, green,
        blue, top row first: what ``save_snapshot`` writes as PNG. VxError (VX_ERR_UNKNOWN)
        when nothing has been drawn yet."""
        self._guard()
        width, height = ctypes.c_int(), ctypes.c_int()
        self._call(_lib.vxEmuGetSnapshot, "vxEmuGetSnapshot", None, 0, ctypes.byref(width),
                   ctypes.byref(height))
        rgb = np.empty((height.value, width.value, 3), dtype=np.uint8)
        self._call(_lib.vxEmuGetSnapshot, "vxEmuGetSnapshot", rgb.ctypes.data, rgb.size,
                   ctypes.byref(width), ctypes.byref(height))
        return rgb

    def save_snapshot(self, path):
        """Writes the emulator's last drawn picture as a PNG file."""
        self._guard()
        self._call(_lib.vxEmuSaveSnapshot, "vxEmuSaveSnapshot", _arrays.fs_path(path))

    # ---- the emulator ------------------------------------------------------------------------

    def set_camera(self, eye_z=3.0, angle_x=0.0, angle_y=0.0, angle_z=0.0):
        """Places the emulator's camera: eye at (0, 0.25, eye_z), the volume turned by the three
        angles in degrees. Shown at the next redraw (``update()``)."""
        self._guard()
        values = [_float(v, name) for v, name in ((eye_z, "eye_z"), (angle_x, "angle_x"),
                                                  (angle_y, "angle_y"), (angle_z, "angle_z"))]
        self._call(_lib.vxEmuSetCamera, "vxEmuSetCamera", *values)

    def set_display_mode(self, mode):
        """Chooses how the emulator draws the planes: "normal", "individual" (the chosen planes
        only), "flat" or "none" (or vx.EMU_DISPLAY_...), as its Display menu does."""
        self._guard()
        try:
            command = _DISPLAY_MODE_COMMANDS[mode]
        except (KeyError, TypeError):
            raise ValueError("display mode must be 'normal', 'individual', 'flat' or 'none', "
                             "not %r" % (mode,)) from None
        self.menu_command(command)

    def menu_command(self, command):
        """Runs a command of the emulator's menu as if chosen (vx.MENU_...; "Exit" is
        refused). Toggles such as MENU_BOUNDING_BOX switch their option each time. MENU_ABOUT
        and MENU_KEYBOARD_CONTROLS open modal dialogs when the emulator has a window (they
        wait for the user); offscreen their text arrives as a message."""
        self._guard()
        command = _arrays.as_int(command, "command")
        self._call(_lib.vxEmuRunMenuCommand, "vxEmuRunMenuCommand", command)

    # ---- settings ----------------------------------------------------------------------------

    def _set(self, function, name, *args):
        self._guard()
        self._call(function, name, *args)

    @property
    def gamma(self):
        """Gamma factor of the intensity table (>= 0; 3.0 after start-up)."""
        return self._get(c.GET_GAMMA_FACTOR, ctypes.c_float)

    @gamma.setter
    def gamma(self, value):
        self._set(_lib.vxSetGammaFactor, "vxSetGammaFactor", _float(value, "gamma"))

    @property
    def contrast(self):
        """Contrast of the intensity table (1.0 after start-up)."""
        return self._get(c.GET_CONTRAST, ctypes.c_float)

    @contrast.setter
    def contrast(self, value):
        self._set(_lib.vxSetContrast, "vxSetContrast", _float(value, "contrast"))

    @property
    def brightness(self):
        """Brightness offset of the intensity table (0.0 after start-up)."""
        return self._get(c.GET_BRIGHTNESS_OFFSET, ctypes.c_float)

    @brightness.setter
    def brightness(self, value):
        self._set(_lib.vxSetBrightnessOffset, "vxSetBrightnessOffset",
                  _float(value, "brightness"))

    @property
    def near_clip(self):
        """Near clip plane of linearised depth (1.0 after start-up)."""
        return self._get(c.GET_NEAR_CLIP_PLANE, ctypes.c_double)

    @near_clip.setter
    def near_clip(self, value):
        self.clip_planes = (value, self.far_clip)

    @property
    def far_clip(self):
        """Far clip plane of linearised depth (100.0 after start-up)."""
        return self._get(c.GET_FAR_CLIP_PLANE, ctypes.c_double)

    @far_clip.setter
    def far_clip(self, value):
        self.clip_planes = (self.near_clip, value)

    @property
    def clip_planes(self):
        """(near, far); both >= 0 and different."""
        return (self.near_clip, self.far_clip)

    @clip_planes.setter
    def clip_planes(self, planes):
        near, far = planes
        self._set(_lib.vxSetNearFarClipPlanes, "vxSetNearFarClipPlanes",
                  _float(near, "near"), _float(far, "far"))

    @property
    def linearize_depth(self):
        """Whether depths are taken as perspective depths and linearised between the clip
        planes (flag 253)."""
        return self._get_int(c.FLAG_LINEARIZE_DEPTH) != 0

    @linearize_depth.setter
    def linearize_depth(self, on):
        self._set(_lib.vxSetFlag, "vxSetFlag", c.FLAG_LINEARIZE_DEPTH, 1 if on else 0)

    @property
    def swap_on_write(self):
        """Whether the display swaps its stores after every frame (flag 250, on by default)."""
        return self._get_int(c.FLAG_SWAP_ON_WRITE) != 0

    @swap_on_write.setter
    def swap_on_write(self, on):
        self._set(_lib.vxSetFlag, "vxSetFlag", c.FLAG_SWAP_ON_WRITE, 1 if on else 0)

    @property
    def clear_on_swap(self):
        """Whether every swap leaves a cleared back store (flag 251, on by default)."""
        return self._get_int(c.FLAG_CLEAR_ON_SWAP) != 0

    @clear_on_swap.setter
    def clear_on_swap(self, on):
        self._set(_lib.vxSetFlag, "vxSetFlag", c.FLAG_CLEAR_ON_SWAP, 1 if on else 0)

    @property
    def depth_scan(self):
        """The depth scan method in force: 200 fixed (the user depth bounds are the range),
        201 min-max (the frame's own range; the default), 202 skip the farthest depth, 203 cut
        at the user far bound (pixels beyond it go black), 204 an unsupported pair of depth
        functions. Setting 200 to 203 sets the pair of depth functions that selects it."""
        return self._get_int(c.GET_DEPTH_SCAN_METHOD)

    @depth_scan.setter
    def depth_scan(self, method):
        method = _arrays.as_int(method, "depth_scan")
        if method not in c.DEPTH_FUNCTIONS_OF_SCAN:
            raise ValueError("depth_scan must be one of 200 to 203, not %d" % method)
        self.set_depth_functions(*c.DEPTH_FUNCTIONS_OF_SCAN[method])

    @property
    def depth_functions(self):
        """((near-bound function), (far-bound function)), three values each."""
        values = [self._get_int(q) for q in range(c.GET_MIN_DEPTH_FUNC1,
                                                  c.GET_MAX_DEPTH_FUNC3 + 1)]
        return tuple(values[:3]), tuple(values[3:])

    def set_depth_functions(self, near, far):
        """Sets the near-bound and far-bound depth functions (three values each: 205 or 206,
        207 to 209, 209 or 210) and with them the depth scan method."""
        near = [_arrays.as_int(v, "a depth function value") for v in near]
        far = [_arrays.as_int(v, "a depth function value") for v in far]
        if len(near) != 3 or len(far) != 3:
            raise ValueError("a depth function has three values")
        for value in near + far:
            if not 0 <= value < 2**32:
                raise ValueError("depth function value %d out of range" % value)
        self._set(_lib.vxSetMinDepthFunc, "vxSetMinDepthFunc", *near)
        self._set(_lib.vxSetMaxDepthFunc, "vxSetMaxDepthFunc", *far)

    @property
    def user_depth_bounds16(self):
        """(near, far) user depth bounds for 16-bit depth arrays (formats 68 to 71), used by
        depth scans 200 and 203; (0, 0) after start-up. The kit cannot report them while
        another scan is in force, so the Display remembers what it set."""
        return self._user_bounds16

    @user_depth_bounds16.setter
    def user_depth_bounds16(self, bounds):
        near, far = (_arrays.check_range(v, 0, 0xFFFF, "a 16-bit depth bound") for v in bounds)
        self._set(_lib.vxSetMinDepths, "vxSetMinDepths", near)
        self._set(_lib.vxSetMaxDepths, "vxSetMaxDepths", far)
        self._user_bounds16 = (near, far)

    @property
    def user_depth_bounds8(self):
        """(near, far) user depth bounds for 8-bit depths (formats 72, 73); as
        user_depth_bounds16."""
        return self._user_bounds8

    @user_depth_bounds8.setter
    def user_depth_bounds8(self, bounds):
        near, far = (_arrays.check_range(v, 0, 0xFF, "an 8-bit depth bound") for v in bounds)
        self._set(_lib.vxSetMinDepthz, "vxSetMinDepthz", near)
        self._set(_lib.vxSetMaxDepthz, "vxSetMaxDepthz", far)
        self._user_bounds8 = (near, far)

    @property
    def depth_bounds16(self):
        """(near, far) 16-bit depth bounds in effect: the user bounds under scan 200, else
        the range the last frame of formats 68 to 71 measured."""
        return (self._get(c.GET_MIN_DEPTHS, ctypes.c_uint16),
                self._get(c.GET_MAX_DEPTHS, ctypes.c_uint16))

    @property
    def depth_bounds8(self):
        """(near, far) 8-bit depth bounds in effect (formats 72, 73)."""
        return (self._get(c.GET_MIN_DEPTHZ, ctypes.c_uint8),
                self._get(c.GET_MAX_DEPTHZ, ctypes.c_uint8))

    @property
    def buffer_pixels(self):
        """Capacity of each scratch buffer in pixels (blocks larger than this travel in
        chunks)."""
        return self._get_int(c.GET_BUFFER_PIXELS)


def _float(value, what):
    if isinstance(value, (str, bytes)):
        raise TypeError("%s must be a number, not %r" % (what, value))
    try:
        return float(value)
    except (TypeError, ValueError):
        raise TypeError("%s must be a number, not %r" % (what, value)) from None


def _close_at_exit():
    display = _open_display
    if display is not None and display._open:
        display.close()
