"""MVD, TGA and RAW files from Python: round trips that keep what each format keeps, the kit's
blocks wrapped without a copy and freed with the arrays, the loaders into the caller's arrays,
and the refusals."""

import gc
import os

import numpy as np
import pytest

import vx
import vx.files
from support import Recorder


def test_volume(shape, seed=7):
    """Plane words in runs of many lengths (RLE packings) and noisy stretches."""
    rng = np.random.default_rng(seed)
    count = int(np.prod(shape))
    lengths = rng.integers(1, 300, size=count // 2 + 1)
    values = rng.integers(0, 2**32, size=lengths.size, dtype=np.uint64).astype(np.uint32)
    return np.repeat(values, lengths)[:count].reshape(shape)


def kept(packing, v):
    """The plane words an MVD packing gives back for words v."""
    v = v.astype(np.uint32)
    grey = (((v >> 24) & 0xF8) + ((v >> 16) & 0xF8) + ((v >> 8) & 0xF8)) // 3
    return {
        0: v,
        1: v & 0xF8F8F800,
        2: v & 0xF8F8F800,
        3: v & 0xF8F8FF9F,
        4: grey * 0x01010100,
        5: (grey & 0xF8) * 0x01010100,
        6: v & 0xF8F8FFDF,
    }[packing].astype(np.uint32)


test_volume.__test__ = False


# ---- MVD -----------------------------------------------------------------------------------


@pytest.mark.parametrize("packing", range(7))
def test_mvd_round_trip_keeps_what_the_packing_keeps(tmp_path, packing):
    path = tmp_path / "v.mvd"
    for shape in ((3, 5, 37), (7, 1030), (1, 1, 1)):
        volume = test_volume(shape)
        vx.save_mvd(path, volume, packing=packing, comment="note é")
        loaded, comment = vx.load_mvd(str(path))
        assert loaded.shape == shape and loaded.dtype == np.uint32
        assert comment == "note é"
        assert (loaded == kept(packing, volume)).all(), shape
        out = np.full(int(np.prod(shape)) + 1, 0xDEADBEEF, dtype=np.uint32)
        capacity = out[:-1].reshape(shape)
        into, comment = vx.load_mvd_into(path, capacity)
        assert into.base is not None and np.shares_memory(into, out)
        assert (into == kept(packing, volume)).all() and comment == "note é"
        assert out[-1] == 0xDEADBEEF


def test_mvd_file_of_plane_words_is_the_array_itself(tmp_path):
    volume = test_volume((2, 3, 4))
    vx.save_mvd(tmp_path / "w.mvd", volume)
    data = (tmp_path / "w.mvd").read_bytes()
    assert data[:12] == b"MVD\x01\x00\x04" + bytes([4, 0, 3, 0, 2, 0])
    assert data[16:18] == b"\x00\x00" and data[18:] == volume.tobytes()
    vx.save_mvd(tmp_path / "p.mvd", volume[0], packing=vx.MVD_COLOR15_RLE)
    assert (tmp_path / "p.mvd").read_bytes()[10:12] == b"\x00\x00"  # one plane: depth 0
    plane, comment = vx.load_mvd(tmp_path / "p.mvd")
    assert plane.shape == (3, 4) and comment is None


def test_loaded_blocks_are_the_kits_memory_and_freed_with_the_last_array(tmp_path):
    vx.save_mvd(tmp_path / "b.mvd", test_volume((2, 8, 8)))
    volume, _ = vx.load_mvd(tmp_path / "b.mvd")
    block = volume.base
    assert not volume.flags.owndata and type(block).__name__ == "_KitBlock"
    assert volume.ctypes.data == block.__array_interface__["data"][0]
    finalizer = block._finalizer
    del block
    part = volume[1, 2:4]  # a view keeps the block
    expected = part.copy()
    del volume
    gc.collect()
    assert finalizer.alive and (part == expected).all()
    del part
    gc.collect()
    assert not finalizer.alive  # vxUtilFreeVXbuffer ran


def test_mvd_errors(tmp_path, monkeypatch):
    with pytest.raises(vx.VxError) as caught:
        vx.load_mvd(tmp_path / "missing.mvd")
    assert caught.value.code == vx.ERR_FILE_NOT_FOUND
    (tmp_path / "bad.mvd").write_bytes(b"XVD\x01" + bytes(14))
    with pytest.raises(vx.VxError, match="VX_ERR_INVALID_FORMAT"):
        vx.load_mvd(tmp_path / "bad.mvd")
    (tmp_path / "short.mvd").write_bytes(b"MVD\x01\x00\x04" + bytes(4))
    with pytest.raises(vx.VxError, match="VX_ERR_FILE\\)"):
        vx.load_mvd(tmp_path / "short.mvd")

    volume = test_volume((2, 3, 4))
    vx.save_mvd(tmp_path / "v.mvd", volume)
    with pytest.raises(vx.VxError, match="VX_ERR_OUT_OF_RANGE"):
        vx.load_mvd_into(tmp_path / "v.mvd", np.zeros((2, 3, 3), np.uint32))  # narrower
    with pytest.raises(vx.VxError, match="VX_ERR_OUT_OF_RANGE"):
        vx.load_mvd_into(tmp_path / "v.mvd", np.zeros((3, 4), np.uint32))  # single planes only

    recorder = Recorder(vx.lib)
    monkeypatch.setattr(vx.files, "_lib", recorder)
    refused = [
        (lambda: vx.save_mvd(tmp_path / "x.mvd", volume, packing=7), ValueError),
        (lambda: vx.save_mvd(tmp_path / "x.mvd", volume.astype(np.int32)), TypeError),
        (lambda: vx.save_mvd(tmp_path / "x.mvd", volume[:, :, ::2]), ValueError),
        (lambda: vx.save_mvd(tmp_path / "x.mvd", np.zeros((1, 1, 65536), np.uint32)),
         ValueError),
        (lambda: vx.save_mvd(tmp_path / "x.mvd", volume, comment="a\0b"), ValueError),
        (lambda: vx.load_mvd_into(tmp_path / "v.mvd", np.zeros((2, 3, 4), np.int32)),
         TypeError),
        (lambda: vx.load_mvd_into(tmp_path / "v.mvd", np.zeros((2, 3, 8), np.uint32)[..., ::2]),
         ValueError),
        (lambda: vx.load_mvd_into(tmp_path / "v.mvd", np.zeros((4, 3, 4), np.uint32)[::2]),
         ValueError),
    ]
    readonly = np.zeros((2, 3, 4), np.uint32)
    readonly.flags.writeable = False
    refused.append((lambda: vx.load_mvd_into(tmp_path / "v.mvd", readonly), ValueError))
    for call, error in refused:
        with pytest.raises(error):
            call()
    assert recorder.calls == []
    assert not (tmp_path / "x.mvd").exists()


# ---- TGA -----------------------------------------------------------------------------------


def tga_header(width, height, id_length=0):
    return bytes([id_length, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, 0, height, 0, 32, 0x20])


def test_tga_bytes_as_written(tmp_path):
    frame = np.array([[[10, 20, 30, 40], [1, 2, 3, 4]]], dtype=np.uint8)
    vx.save_tga(tmp_path / "a.tga", frame, order="bgrz")  # format 73
    assert (tmp_path / "a.tga").read_bytes() == tga_header(2, 1) + bytes(
        [10, 20, 30, 40, 1, 2, 3, 4])
    colour = np.array([[[1, 2, 3, 99], [4, 5, 6, 99], [7, 8, 9, 99]]], dtype=np.uint8)
    depth = np.array([[100, 200, 300]], dtype=np.uint16)
    vx.save_tga(tmp_path / "d.tga", colour, depth, comment="frame")  # format 70
    assert (tmp_path / "d.tga").read_bytes() == tga_header(3, 1, 5) + b"frame" + bytes(
        [3, 2, 1, 0, 6, 5, 4, 126, 9, 8, 7, 253])
    assert depth.tolist() == [[100, 200, 300]]  # saving leaves the depths alone


def test_tga_round_trips(tmp_path):
    rng = np.random.default_rng(3)
    frame = rng.integers(0, 256, size=(5, 7, 4), dtype=np.uint8)
    vx.save_tga(tmp_path / "f.tga", frame, comment="seven")
    image, comment = vx.load_tga(tmp_path / "f.tga")
    assert (image == frame).all() and comment == "seven"
    assert not image.flags.owndata and type(image.base).__name__ == "_KitBlock"
    swapped, _ = vx.load_tga(tmp_path / "f.tga", order="bgrz")
    assert (swapped == frame[..., [2, 1, 0, 3]]).all()

    planes = frame.copy()
    planes[..., 3] = np.arange(35).reshape(5, 7) % 20
    vx.save_tga(tmp_path / "p.tga", planes, order="rgbp")  # plane 19 is stored as alpha 20
    image, _ = vx.load_tga(tmp_path / "p.tga", order="rgbp")
    assert (image == planes).all()

    out = np.full((8, 9, 4), 7, dtype=np.uint8)
    into, comment = vx.load_tga_into(tmp_path / "f.tga", out)
    assert into.shape == (5, 7, 4) and (into == frame).all() and comment == "seven"
    assert np.shares_memory(into, out) and (out.reshape(-1)[5 * 7 * 4:] == 7).all()
    with pytest.raises(vx.VxError, match="VX_ERR_OUT_OF_RANGE"):
        vx.load_tga_into(tmp_path / "f.tga", np.zeros((4, 7, 4), np.uint8))

    # Format 75: colour bytes masked, alpha d x 255 / 608 with d = (bits 0..4) x 32 + ...
    words = np.array([[0xF8F8F800 | 1, 0x08102000]], dtype=np.uint32)
    vx.save_tga(tmp_path / "w.tga", words)
    assert (tmp_path / "w.tga").read_bytes()[18:] == bytes([248, 248, 248, 13, 32, 16, 8, 0])


def test_tga_refusals(tmp_path, monkeypatch):
    (tmp_path / "rle.tga").write_bytes(bytes([0, 0, 10] + [0] * 9 + [1, 0, 1, 0, 32, 0x20]))
    with pytest.raises(vx.VxError) as caught:
        vx.load_tga(tmp_path / "rle.tga")
    assert caught.value.code == vx.ERR_INVALID_FORMAT and caught.value.detail.startswith(
        "reason 6")
    with pytest.raises(vx.VxError, match="VX_ERR_FILE_NOT_FOUND"):
        vx.load_tga(tmp_path / "none.tga")
    recorder = Recorder(vx.lib)
    monkeypatch.setattr(vx.files, "_lib", recorder)
    for call, error in [
        (lambda: vx.load_tga(tmp_path / "rle.tga", order="xyz"), ValueError),
        (lambda: vx.save_tga(tmp_path / "x.tga", np.zeros((2, 2, 3), np.uint8)), ValueError),
        (lambda: vx.save_tga(tmp_path / "x.tga", np.zeros((2, 2, 4), np.float32)), TypeError),
        (lambda: vx.save_tga(tmp_path / "x.tga", np.zeros((0, 2, 4), np.uint8)), ValueError),
        (lambda: vx.save_tga(tmp_path / "x.tga", np.zeros((2, 70000), np.uint32)), ValueError),
        (lambda: vx.load_tga_into(tmp_path / "rle.tga", np.zeros((2, 2, 3), np.uint8)),
         ValueError),
    ]:
        with pytest.raises(error):
            call()
    assert recorder.calls == []


# ---- RAW -----------------------------------------------------------------------------------


def test_raw_names_and_round_trips(tmp_path):
    volume = test_volume((3, 5, 7)).astype(np.uint8)
    name = vx.save_raw(str(tmp_path / "my-scan"), volume)
    assert name == str(tmp_path / "my-scan-7-5-3-GRAY8.raw")
    assert os.path.getsize(name) == volume.size
    assert vx.parse_raw_filename(name) == (vx.FORMAT_GRAY8, 7, 5, 3)
    assert (vx.load_raw(name) == volume).all()
    out = np.zeros((3, 5, 7), np.uint8)
    assert vx.load_raw(name, out=out) is out and (out == volume).all()

    image = volume[0].copy()
    name = vx.save_raw(tmp_path / "img", image)
    assert name.endswith("img-7-5-0-GRAY8.raw")
    assert (vx.load_raw(name) == image).all() and vx.load_raw(name).shape == (5, 7)
    assert (vx.load_raw(name, shape=(5, 7)) == image).all()


def test_raw_name_parsing_and_errors(tmp_path):
    assert vx.parse_raw_filename("a-64-32-8-RGB.raw") == (None, 64, 32, 8)
    with pytest.raises(vx.VxError) as caught:
        vx.parse_raw_filename("vol-64-32-GRAY8.raw")
    assert caught.value.code == vx.ERR_INVALID_FORMAT and caught.value.detail == \
        "reason 1: no hyphen before the width"
    with pytest.raises(vx.VxError, match="reason 5"):
        vx.parse_raw_filename("no-full-stop")
    with pytest.raises(ValueError, match="GRAY8"):
        vx.load_raw("a-64-32-8-RGB.raw")
    with pytest.raises(vx.VxError, match="VX_ERR_FILE_OPEN"):
        vx.load_raw(tmp_path / "gone-4-4-0-GRAY8.raw")
    (tmp_path / "short-4-4-0-GRAY8.raw").write_bytes(bytes(15))
    with pytest.raises(vx.VxError, match="VX_ERR_FILE\\)"):
        vx.load_raw(tmp_path / "short-4-4-0-GRAY8.raw")
    with pytest.raises(ValueError):
        vx.load_raw(tmp_path / "short-4-4-0-GRAY8.raw", out=np.zeros((4, 5), np.uint8))
    with pytest.raises(TypeError):
        vx.save_raw(tmp_path / "x", np.zeros((2, 2), np.uint16))
