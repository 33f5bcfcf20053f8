"""vx.Display against the emulator: formats, regions, refusals, statuses, the frame callback,
snapshots and settings."""

import ctypes
import gc
import os
import threading
import warnings

import numpy as np
import pytest

import vx
import vx.display
from support import Recorder, read_png

COLOUR = (200, 100, 40)
SHOWN = (200, 96, 40)  # through the linear intensity table: v & 0xF8


def query(id_):
    value = ctypes.c_int()
    assert vx.lib.vxGet(id_, ctypes.addressof(value)) == vx.OK
    return value.value


def word(rgb, z):
    r, g, b = rgb
    return ((r & 0xF8) << 24 | (g & 0xF8) << 16 | (b & 0xF8) << 8 | (z >> 8) << 8 | (z & 0xFF))


def fill(shape, pixel, dtype=np.uint8):
    return np.broadcast_to(np.array(pixel, dtype=dtype), shape).copy()


# ---- every plane format, picked from the arrays ---------------------------------------------

H, W, X, Y = 8, 16, 100, 50
DEPTH = np.full((H, W), 1000, dtype=np.uint16)  # one depth: the frame's range is 0, plane 0

PLANE_CASES = [
    # colour, depth, order, format, plane it lands on
    (fill((H, W, 3), COLOUR), DEPTH, "rgb", vx.FORMAT_RGB_Z16, 0),
    (fill((H, W, 3), COLOUR[::-1]), DEPTH, "bgr", vx.FORMAT_BGR_Z16, 0),
    (fill((H, W, 4), COLOUR + (77,)), DEPTH, "rgb", vx.FORMAT_RGBX_Z16, 0),
    (fill((H, W, 4), COLOUR + (77,)), DEPTH, "rgbx", vx.FORMAT_RGBX_Z16, 0),
    (fill((H, W, 4), (77,) + COLOUR[::-1]), DEPTH, "xbgr", vx.FORMAT_XBGR_Z16, 0),
    (fill((H, W, 4), COLOUR + (9,)), None, "rgb", vx.FORMAT_RGBZ, 0),
    (fill((H, W, 4), COLOUR[::-1] + (9,)), None, "bgrz", vx.FORMAT_BGRZ, 0),
    (fill((H, W, 4), COLOUR + (0xE7,)), None, "rgbp", vx.FORMAT_RGBP, 7),  # low 5 bits: 7
    (fill((H, W), word(COLOUR, 3 * 32), np.uint32), None, "rgb", vx.FORMAT_MVD32, 3),
]


@pytest.mark.parametrize("colour, depth, order, fmt, plane", PLANE_CASES,
                         ids=[str(c[3]) + "-" + c[2] for c in PLANE_CASES])
def test_render_plane_picks_the_format_and_shows_the_frame(display, colour, depth, order, fmt,
                                                          plane):
    kept = colour.copy()
    display.render_plane(colour, None if depth is None else depth.copy(), region=(X, Y),
                         order=order)
    assert query(vx.GET_DATA_FORMAT) == fmt
    assert query(vx.GET_RENDER_MODE) == vx.RENDER_SUB_PLANE
    shown = display.read_plane(plane)
    assert (shown[Y:Y + H, X:X + W] == SHOWN).all()
    shown[Y:Y + H, X:X + W] = 0
    assert not shown.any()  # nothing outside the region
    assert (colour == kept).all()


BLOCK_CASES = [
    # volume of 2 planes, order, format, the colour shown
    (fill((2, H, W), word(COLOUR, 0), np.uint32), "rgb", vx.FORMAT_MVD32, SHOWN),
    (fill((2, H, W, 3), COLOUR), "rgb", vx.FORMAT_RGB, SHOWN),
    (fill((2, H, W, 3), COLOUR[::-1]), "bgr", vx.FORMAT_BGR, SHOWN),
    (fill((2, H, W, 4), COLOUR + (0,)), "rgbx", vx.FORMAT_RGBX, SHOWN),
    (fill((2, H, W, 4), (0,) + COLOUR[::-1]), "xbgr", vx.FORMAT_XBGR, SHOWN),
    (fill((2, H, W), 0x7A12, np.uint16), "rgb", vx.FORMAT_GRAY16, (120, 120, 120)),  # high byte
    (fill((2, H, W), 150), "rgb", vx.FORMAT_GRAY8, (144, 144, 144)),
]


@pytest.mark.parametrize("volume, order, fmt, shown", BLOCK_CASES,
                         ids=[str(c[2]) for c in BLOCK_CASES])
def test_render_block_picks_the_format_and_fills_the_planes(display, volume, order, fmt, shown):
    volume.flags.writeable = False  # blocks are only read
    display.render_block(volume, origin=(X, Y, 4), order=order)
    assert query(vx.GET_DATA_FORMAT) == fmt
    assert query(vx.GET_RENDER_MODE) == vx.RENDER_SUB_BLOCK
    for plane in (4, 5):
        assert (display.read_plane(plane)[Y:Y + H, X:X + W] == shown).all()
    assert not display.read_plane(3).any() and not display.read_plane(6).any()


def test_whole_plane_and_volume_use_the_full_modes_and_unchanged_settings_are_not_resent(
        display, monkeypatch):
    recorder = Recorder(vx.lib)
    monkeypatch.setattr(vx.display, "_lib", recorder)
    words = fill(vx.PLANE_SHAPE, word(COLOUR, 19 * 32), np.uint32)
    display.render_plane(words)
    assert query(vx.GET_RENDER_MODE) == vx.RENDER_FULL_PLANE
    assert (display.read_plane(19)[[0, -1]][:, [0, -1]] == SHOWN).all()
    display.render_plane(words)
    display.render_block(np.zeros(vx.VOLUME_SHAPE, dtype=np.uint8))
    assert query(vx.GET_RENDER_MODE) == vx.RENDER_FULL_BLOCK
    assert not display.read_plane(19)[:700].any()  # the bottom rows of the image offset stay
    display.render_plane(words)
    calls = [c for c in recorder.calls if c in ("vxSetDataFormat", "vxSetRenderMode",
                                                 "vxRenderBuffer")]
    assert calls == ["vxSetDataFormat", "vxSetRenderMode", "vxRenderBuffer",
                     "vxRenderBuffer",
                     "vxSetDataFormat", "vxSetRenderMode", "vxRenderBuffer",
                     "vxSetDataFormat", "vxSetRenderMode", "vxRenderBuffer"]


def test_depth_is_handed_over_without_a_copy_and_rewritten_in_place(display):
    display.depth_scan = vx.DEPTHSCAN_FIXED
    display.user_depth_bounds16 = (100, 119)  # a span of 19: one depth step a plane
    depth = np.array([[50, 110, 130, 119]], dtype=np.uint16)
    display.render_plane(fill((1, 4, 3), COLOUR), depth, region=(0, 0, 4, 1))
    assert depth.tolist() == [[100, 110, 119, 119]]  # clamped into the bounds by the kit
    assert (display.read_plane(0)[0, 0] == SHOWN).all()
    assert (display.read_plane(10)[0, 1] == SHOWN).all()
    assert (display.read_plane(19)[0, 2:4] == SHOWN).all()


# ---- refused before C ----------------------------------------------------------------------

FRAME3 = np.zeros((H, W, 3), dtype=np.uint8)
FRAME4 = np.zeros((H, W, 4), dtype=np.uint8)
WORDS = np.zeros((H, W), dtype=np.uint32)
BLOCK = np.zeros((2, H, W), dtype=np.uint8)


def read_only(array):
    array = array.copy()
    array.flags.writeable = False
    return array


REFUSED = [
    # what, call(display), exception
    ("a list", lambda d: d.render_plane([[0]], region=(0, 0)), TypeError),
    ("float32 frame", lambda d: d.render_plane(np.zeros((H, W, 4), np.float32), region=(0, 0)),
     TypeError),
    ("int8 frame", lambda d: d.render_plane(FRAME4.astype(np.int8), region=(0, 0)), TypeError),
    ("big-endian words", lambda d: d.render_plane(WORDS.astype(">u4"), region=(0, 0)),
     TypeError),
    ("2 channels", lambda d: d.render_plane(np.zeros((H, W, 2), np.uint8), region=(0, 0)),
     ValueError),
    ("3 bytes without depth", lambda d: d.render_plane(FRAME3, region=(0, 0)), ValueError),
    ("int16 depth", lambda d: d.render_plane(FRAME3, DEPTH.astype(np.int16), region=(0, 0)),
     TypeError),
    ("depth of another shape", lambda d: d.render_plane(FRAME3, DEPTH[:, :-1].copy(),
                                                        region=(0, 0)), ValueError),
    ("read-only depth", lambda d: d.render_plane(FRAME3, read_only(DEPTH), region=(0, 0)),
     ValueError),
    ("strided frame", lambda d: d.render_plane(np.zeros((H, 2 * W, 4), np.uint8)[:, ::2],
                                               region=(0, 0)), ValueError),
    ("Fortran-ordered words", lambda d: d.render_plane(np.asfortranarray(WORDS),
                                                       region=(0, 0)), ValueError),
    ("strided depth", lambda d: d.render_plane(FRAME3, np.zeros((H, 2 * W), np.uint16)[:, ::2],
                                               region=(0, 0)), ValueError),
    ("unknown order", lambda d: d.render_plane(FRAME4, region=(0, 0), order="grb"), ValueError),
    ("plane index with depth", lambda d: d.render_plane(FRAME4, DEPTH.copy(), region=(0, 0),
                                                        order="rgbp"), ValueError),
    ("words with depth", lambda d: d.render_plane(WORDS, DEPTH.copy(), region=(0, 0)),
     ValueError),
    ("small frame, no region", lambda d: d.render_plane(WORDS), ValueError),
    ("region past the right edge", lambda d: d.render_plane(WORDS, region=(1024 - W + 1, 0)),
     ValueError),
    ("region past the bottom", lambda d: d.render_plane(WORDS, region=(0, 748 - H + 1)),
     ValueError),
    ("negative origin", lambda d: d.render_plane(WORDS, region=(-1, 0)), ValueError),
    ("region of another size", lambda d: d.render_plane(WORDS, region=(0, 0, W, H + 1)),
     ValueError),
    ("region of floats", lambda d: d.render_plane(WORDS, region=(0.0, 0)), TypeError),
    ("empty frame", lambda d: d.render_plane(np.zeros((0, W), np.uint32), region=(0, 0)),
     ValueError),
    ("block past plane 19", lambda d: d.render_block(BLOCK, origin=(0, 0, 19)), ValueError),
    ("block past the edge", lambda d: d.render_block(BLOCK, origin=(1024 - W + 1, 0, 0)),
     ValueError),
    ("2-D block", lambda d: d.render_block(BLOCK[0]), ValueError),
    ("float64 block", lambda d: d.render_block(BLOCK.astype(np.float64)), TypeError),
    ("int32 block", lambda d: d.render_block(BLOCK.astype(np.int32)), TypeError),
    ("block of 2 channels", lambda d: d.render_block(np.zeros((2, H, W, 2), np.uint8)),
     ValueError),
    ("big-endian grey", lambda d: d.render_block(BLOCK.astype(">u2")), TypeError),
    ("plane-index order for a block", lambda d: d.render_block(BLOCK, order="rgbp"),
     ValueError),
    ("strided block", lambda d: d.render_block(np.zeros((4, H, W), np.uint8)[::2]),
     ValueError),
    ("origin of two values", lambda d: d.render_block(BLOCK, origin=(0, 0)), ValueError),
    ("empty block", lambda d: d.render_block(np.zeros((0, H, W), np.uint8)), ValueError),
]


@pytest.mark.parametrize("what, call, error", REFUSED, ids=[r[0] for r in REFUSED])
def test_bad_arrays_and_regions_are_refused_before_c(display, monkeypatch, what, call, error):
    recorder = Recorder(vx.lib)
    monkeypatch.setattr(vx.display, "_lib", recorder)
    with pytest.raises(error):
        call(display)
    assert set(recorder.calls) <= {"vxGet"}, recorder.calls


def test_a_colour_frame_the_kit_may_write_into_must_be_writeable(display):
    frame = read_only(FRAME4)
    display.render_plane(frame, DEPTH.copy(), region=(0, 0))  # the kit only reads it ...
    display.depth_scan = vx.DEPTHSCAN_BLANK_FAR
    with pytest.raises(ValueError, match="read-only"):
        display.render_plane(frame, DEPTH.copy(), region=(0, 0))  # ... unless it cuts pixels
    display.render_plane(frame, region=(0, 0))  # RGBZ: cut in the kit's copy only
    writeable = fill((1, 2, 4), COLOUR + (0,))
    display.user_depth_bounds16 = (0, 500)
    display.render_plane(writeable, np.array([[100, 600]], np.uint16), region=(0, 0))
    assert writeable[0, 0].tolist() == list(COLOUR) + [0]
    assert not writeable[0, 1].any()  # beyond the far bound: zeroed in the caller's frame


# ---- statuses ------------------------------------------------------------------------------


def test_failing_statuses_raise_vx_error_with_code_name_and_text(display):
    display.set_depth_functions((206, 208, 209), (205, 209, 209))  # an unsupported pair
    assert display.depth_scan == vx.DEPTHSCAN_UNSUPPORTED
    with pytest.raises(vx.VxError) as caught:
        display.render_plane(FRAME4, region=(0, 0))
    error = caught.value
    assert (error.code, error.name, error.text, error.function) == (
        13, "VX_ERR_DEPTH_SCAN_METHOD", "invalid depth scan method", "vxRenderBuffer")
    assert str(error) == "vxRenderBuffer: invalid depth scan method (VX_ERR_DEPTH_SCAN_METHOD)"
    display.render_plane(WORDS, region=(0, 0))  # plane words do not look at the method

    with pytest.raises(vx.VxError) as caught:
        display.gamma = -0.5
    assert caught.value.name == "VX_ERR_INVALID_ARGUMENT"
    with pytest.raises(vx.VxError, match="VX_ERR_INVALID_ARGUMENT"):
        display.clip_planes = (5.0, 5.0)
    with pytest.raises(vx.VxError, match="VX_ERR_INVALID_ARGUMENT"):
        display.menu_command(vx.MENU_EXIT)
    with pytest.raises(vx.VxError, match="VX_ERR_INVALID_ARGUMENT"):
        display.set_depth_functions((204, 209, 209), (205, 209, 209))
    with pytest.raises(vx.VxError) as caught:
        vx.Display(offscreen=True)
    assert caught.value.code == vx.ERR_ALREADY_INITIALIZED
    assert display.is_open


def test_a_display_that_drew_nothing_has_no_snapshot():
    with vx.Display(offscreen=True) as display:
        with pytest.raises(vx.VxError, match="VX_ERR_UNKNOWN"):
            display.snapshot()
    with pytest.raises(RuntimeError, match="closed"):
        display.swap()
    display.close()  # twice is harmless


# ---- the frame callback --------------------------------------------------------------------


def test_the_callback_sees_the_regions_words_and_may_change_them(display):
    seen = []

    @display.on_frame
    def move_to_plane_5(words):
        seen.append((words.shape, words.dtype, int(words[0, 0])))
        words[:] = word((0, 248, 0), 5 * 32)

    display.render_plane(fill((H, W), word(COLOUR, 0), np.uint32), region=(X, Y))
    assert seen == [((H, W), np.dtype(np.uint32), word(COLOUR, 0))]
    assert not display.read_plane(0).any()
    assert (display.read_plane(5)[Y:Y + H, X:X + W] == (0, 248, 0)).all()

    display.render_block(BLOCK, origin=(0, 0, 0))  # blocks do not call it
    assert len(seen) == 1
    display.on_frame(None)
    display.render_plane(fill((H, W), word(COLOUR, 0), np.uint32), region=(X, Y))
    assert len(seen) == 1 and (display.read_plane(0)[Y, X] == SHOWN).all()


def test_the_installed_callback_stays_referenced(display):
    calls = []
    display.on_frame(lambda words: calls.append(words.size))  # no other reference
    gc.collect()
    display.render_plane(WORDS, region=(0, 0))
    assert calls == [H * W]


def test_an_exception_in_the_callback_is_raised_when_the_render_call_returns(display):
    def fail(words):
        words[:] = word(COLOUR, 2 * 32)
        raise KeyError("from the callback")

    display.on_frame(fail)
    with pytest.raises(KeyError, match="from the callback"):
        display.render_plane(WORDS, region=(0, 0))
    assert (display.read_plane(2)[0, 0] == SHOWN).all()  # the frame was shown
    display.on_frame(None)
    display.render_plane(WORDS, region=(0, 0))  # nothing left pending


def test_a_render_call_from_inside_the_callback_raises(display):
    attempts = {}

    def reenter(words):
        for name, call in (("render", lambda: display.render_plane(WORDS, region=(0, 0))),
                           ("block", lambda: display.render_block(BLOCK)),
                           ("swap", display.swap), ("close", display.close),
                           ("gamma", lambda: setattr(display, "gamma", 2.0))):
            try:
                call()
            except RuntimeError as error:
                attempts[name] = str(error)
        raise ValueError("done")

    display.on_frame(reenter)
    with pytest.raises(ValueError, match="done"):
        display.render_plane(WORDS, region=(0, 0))
    assert sorted(attempts) == ["block", "close", "gamma", "render", "swap"]
    assert "on_frame callback" in attempts["render"]
    assert display.is_open and display.gamma == 1.0


# ---- reading back --------------------------------------------------------------------------


def test_snapshot_is_the_picture_that_save_snapshot_writes(display, tmp_path):
    volume = np.zeros((20, 748, 1024, 3), dtype=np.uint8)
    volume[:, 200:500, 300:700] = (250, 120, 30)
    volume[5:9, 100:300, 600:900] = (0, 80, 250)
    display.render_block(volume)
    display.set_camera(3.5, 10.0, -25.0, 0.0)
    display.update()
    picture = display.snapshot()
    assert picture.shape == (600, 800, 3) and picture.dtype == np.uint8
    display.save_snapshot(tmp_path / "picture.png")
    assert (read_png(tmp_path / "picture.png") == picture).all()
    assert picture.any() and not (picture == picture[::-1]).all()  # rows in one order only


def test_read_plane_gives_either_store(display):
    display.swap_on_write = False
    display.render_plane(fill((H, W), word(COLOUR, 4 * 32), np.uint32), region=(0, 0))
    assert (display.read_plane(4, store="back")[0, 0] == SHOWN).all()
    assert not display.read_plane(4).any()
    display.swap()
    assert (display.read_plane(4, store="front")[0, 0] == SHOWN).all()
    display.clear()
    assert not display.read_plane(4).any() and not display.read_plane(4, "back").any()
    with pytest.raises(ValueError):
        display.read_plane(20)
    with pytest.raises(ValueError):
        display.read_plane(0, store="middle")


# ---- settings ------------------------------------------------------------------------------


def test_settings_read_back_what_was_set(display):
    display.gamma = 0.5  # a float argument that travelled as a double would read back wrong
    display.contrast = -1.0
    display.brightness = 0.25
    display.clip_planes = (2.0, 50.0)
    display.far_clip = 80.0
    display.linearize_depth = True
    display.swap_on_write = False
    display.clear_on_swap = False
    assert (display.gamma, display.contrast, display.brightness) == (0.5, -1.0, 0.25)
    assert (display.near_clip, display.far_clip) == (2.0, 80.0)
    assert display.linearize_depth and not display.swap_on_write and not display.clear_on_swap
    for method in (200, 202, 203, 201):
        display.depth_scan = method
        assert display.depth_scan == method
    assert display.depth_functions == ((205, 209, 209), (205, 209, 209))
    display.user_depth_bounds16 = (10, 60000)
    display.user_depth_bounds8 = (3, 250)
    assert display.user_depth_bounds16 == (10, 60000) and display.user_depth_bounds8 == (3, 250)
    display.depth_scan = vx.DEPTHSCAN_FIXED  # the bounds in effect are the user's now
    assert display.depth_bounds16 == (10, 60000) and display.depth_bounds8 == (3, 250)
    assert display.buffer_pixels == vx.PLANE_PIXELS
    with pytest.raises(ValueError):
        display.user_depth_bounds16 = (0, 65536)
    with pytest.raises(ValueError):
        display.user_depth_bounds8 = (-1, 5)
    with pytest.raises(ValueError):
        display.depth_scan = 204
    with pytest.raises(TypeError):
        display.gamma = "2"
    assert display.user_depth_bounds16 == (10, 60000)


def test_a_new_display_starts_from_the_defaults():
    with vx.Display(offscreen=True, buffer_pixels=2 * vx.PLANE_PIXELS) as display:
        display.gamma = 1.5
        display.user_depth_bounds16 = (1, 2)
    with vx.Display(offscreen=True) as display:
        assert (display.gamma, display.contrast, display.brightness) == (3.0, 1.0, 0.0)
        assert display.clip_planes == (1.0, 100.0) and display.depth_scan == 201
        assert display.user_depth_bounds16 == (0, 0) and display.swap_on_write
        assert display.buffer_pixels == vx.PLANE_PIXELS


def test_blocks_larger_than_the_scratch_buffers_arrive_whole(display):
    volume = np.zeros(vx.VOLUME_SHAPE, dtype=np.uint8)
    volume[np.arange(20), 10, 10] = np.arange(20) * 8 + 40
    display.render_block(volume)  # 20 planes through a one-plane buffer
    assert [int(display.read_plane(z)[10, 10, 0]) for z in range(20)] == \
        [(z * 8 + 40) & 0xF8 for z in range(20)]


# ---- the emulator --------------------------------------------------------------------------


def test_emulator_messages_go_to_the_display_and_warnings(display):
    with pytest.warns(vx.EmulatorMessage, match="About: Voxtera Emulator 0.1a"):
        display.menu_command(vx.MENU_ABOUT)  # offscreen, a dialog's text is a message
    assert display.messages == [("About", "Voxtera Emulator 0.1a\n")]
    with warnings.catch_warnings():
        warnings.simplefilter("error", vx.EmulatorMessage)
        with pytest.raises(vx.EmulatorMessage):  # raised once the call has returned
            display.menu_command(vx.MENU_ABOUT)
    display.menu_command(vx.MENU_BOUNDING_BOX)


def test_camera_display_mode_and_menu_change_the_picture(display):
    display.render_block(fill((20, 748, 1024), 200))
    pictures = [display.snapshot()]
    display.set_display_mode("none")
    display.update()
    pictures.append(display.snapshot())
    display.set_display_mode(vx.EMU_DISPLAY_FLAT)
    display.set_camera(6.0, 0, 0, 0)
    display.update()
    pictures.append(display.snapshot())
    display.menu_command(vx.MENU_BOUNDING_BOX)
    display.update()
    pictures.append(display.snapshot())
    for a in range(len(pictures)):
        for b in range(a + 1, len(pictures)):
            assert not (pictures[a] == pictures[b]).all(), (a, b)
    assert display.process_events()
    with pytest.raises(ValueError):
        display.set_display_mode("sideways")


def test_the_display_is_used_from_the_thread_that_opened_it(display):
    errors = []
    thread = threading.Thread(target=lambda: errors.append(
        pytest.raises(RuntimeError, display.swap)))
    thread.start()
    thread.join()
    assert errors and "thread" in str(errors[0].value)


@pytest.mark.skipif(not os.environ.get("DISPLAY"), reason="needs an X display")
def test_a_window_on_an_x_display():
    with vx.Display() as display:
        display.render_plane(fill(vx.PLANE_SHAPE, word(COLOUR, 10 * 32), np.uint32))
        assert display.process_events()
        picture = display.snapshot()
        assert picture.ndim == 3 and picture.any()


def test_packed_words_are_what_the_kit_makes_of_colours_and_plane_indices(display):
    rng = np.random.default_rng(5)
    frame = rng.integers(0, 256, size=(H, W, 4), dtype=np.uint8)
    frame[..., 3] &= 0x1F  # plane indices 0..31 (20 to 31 name no plane, but pack all the same)
    converted = []
    display.on_frame(lambda words: converted.append(words.copy()))
    display.render_plane(frame, region=(0, 0), order="rgbp")  # format 74
    z = frame[..., 3].astype(np.int64) * 32
    packed = vx.pack_words(frame[..., :3], z)
    assert (converted[0] == packed).all()
    rgb, unpacked_z = vx.unpack_words(packed)
    assert (rgb == frame[..., :3] & 0xF8).all() and (unpacked_z == z).all()
    with pytest.raises(ValueError):
        vx.pack_words(frame[..., :3], 1024)
    with pytest.raises(TypeError):
        vx.pack_words(frame[..., :3].astype(np.uint16))


def test_a_valid_frame_does_not_vouch_for_the_next_one(display):
    words = np.zeros((H, W), np.uint32)
    display.render_plane(words, region=(0, 0))
    with pytest.raises(TypeError):
        display.render_plane(words, region=(0.0, 0))
    with pytest.raises(ValueError):
        display.render_plane(np.zeros((W, H), np.uint32).T, region=(0, 0))  # same shape
    frame, depth = np.zeros((H, W, 3), np.uint8), np.zeros((H, W), np.uint16)
    display.render_plane(frame, depth, region=(0, 0))
    with pytest.raises(ValueError):
        display.render_plane(frame, read_only(depth), region=(0, 0))
    region = [0, 0]
    display.render_plane(words, region=region)
    region[0] = 1024 - W + 1  # the same list, changed
    with pytest.raises(ValueError):
        display.render_plane(words, region=region)
