import os

import pytest

import vx


def pytest_report_header(config):
    paths = ", ".join(lib._name for lib in vx.lib.libraries.values())
    return ["vx package: %s" % os.path.dirname(vx.__file__), "vx libraries: %s" % paths]


def pytest_sessionstart(session):
    # The suite runs against a chosen copy of the package; make sure it is that one.
    expected = os.environ.get("VX_TEST_PACKAGE_DIR")
    if expected:
        actual = os.path.dirname(os.path.abspath(vx.__file__))
        if os.path.realpath(actual) != os.path.realpath(expected):
            raise pytest.UsageError("testing the package at %s, not %s" % (actual, expected))


@pytest.fixture
def display():
    """An offscreen display (800 x 600 picture) with a linear intensity table, so that a colour
    byte v is shown as v & 0xF8."""
    with vx.Display(offscreen=True) as d:
        d.gamma = 1.0
        yield d
