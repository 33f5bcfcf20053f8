"""vx.Card over the card driver (the simulated board on Linux)."""

import gc
import weakref

import numpy as np
import pytest

import vx
import vx.card
from support import Recorder


@pytest.fixture
def card():
    with vx.Card() as c:
        yield c


def test_initialise_describes_the_board(card):
    assert card.info.startswith("Nidaq Version: ")
    assert "National Instruments PCI-DIO-32HS, Serial Number: 0x" in card.info
    assert card.info.endswith(", ")
    assert card.geometry() == (1024, 748, 20)
    assert card.last_error == "No error"


def test_frames_follow_their_sizing_commands(card):
    card.send_command(vx.CMD_SUB_PLANE, 10, 20, 5, 25)  # corners in either order
    assert card.announced_words == 36
    card.send_frame(np.arange(36, dtype=np.uint32).reshape(6, 6))
    card.send_command(vx.CMD_SWAP)
    assert card.announced_words == 36  # a swap does not size
    card.send_command(vx.CMD_SUB_BLOCK, 0, 0, 0, 3, 1, 2)
    card.send_frame(np.zeros(4 * 2 * 3, dtype=np.uint32))
    card.send_command(vx.CMD_FULL_PLANE)
    card.send_frame(np.zeros(vx.PLANE_SHAPE, dtype=np.uint32))
    card.send_command(vx.CMD_RESET)
    card.reset()
    assert card.last_error == "No error"


def test_the_frame_stays_alive_until_the_next_send(card):
    card.send_command(vx.CMD_FULL_PLANE)
    words = np.zeros(vx.PLANE_SHAPE, dtype=np.uint32)
    alive = weakref.ref(words)
    card.send_frame(words)
    del words
    gc.collect()
    assert alive() is not None  # the board may still be reading it
    card.send_command(vx.CMD_SWAP)  # waits for the transfer first
    gc.collect()
    assert alive() is None


def test_wrong_frames_and_commands_are_refused_before_c(card, monkeypatch):
    card.send_command(vx.CMD_SUB_PLANE, 0, 0, 3, 3)
    recorder = Recorder(vx.lib)
    monkeypatch.setattr(vx.card, "_lib", recorder)
    for call, error in [
        (lambda: card.send_frame(np.zeros(15, np.uint32)), ValueError),
        (lambda: card.send_frame(np.zeros(16, np.int32)), TypeError),
        (lambda: card.send_frame(np.zeros(32, np.uint32)[::2]), ValueError),
        (lambda: card.send_frame(list(range(16))), TypeError),
        (lambda: card.send_command(8), ValueError),
        (lambda: card.send_command(vx.CMD_SUB_PLANE, 0, 0, 3), ValueError),
        (lambda: card.send_command(vx.CMD_SWAP, 0, 0, 0, 0, 0, 0, 0), ValueError),
        (lambda: card.send_command(vx.CMD_SWAP, 2**31), ValueError),
    ]:
        with pytest.raises(error):
            call()
    assert recorder.calls == []


def test_a_closed_card_refuses_and_a_new_one_starts():
    card = vx.Card()
    card.close()
    with pytest.raises(RuntimeError, match="closed"):
        card.send_command(vx.CMD_SWAP)
    card.close()
    with vx.Card() as again:
        again.send_command(vx.CMD_SWAP)
