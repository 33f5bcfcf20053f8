"""Where `import vx` finds the libraries, and the ImportError when it finds none. Each case
imports a copy of the package in a process of its own."""

import ctypes.util
import os
import shutil
import subprocess
import sys

import pytest

import vx

PACKAGE = os.path.dirname(os.path.abspath(vx.__file__))
PROBE = ("import vx; print('\\n'.join(lib._name for lib in vx.lib.libraries.values())); "
         "d = vx.Display(offscreen=True); d.close()")


def library_files():
    """The three library files this process loaded, with their other names (symlinks)."""
    files = []
    for library in vx.lib.libraries.values():
        folder, name = os.path.split(library._name)
        files += [os.path.join(folder, n) for n in os.listdir(folder)
                  if n.startswith(name.split(".so")[0] + ".") or n == name]
    return files


def copy_package(destination, with_install_record=False):
    target = destination / "vx"
    shutil.copytree(PACKAGE, target, ignore=shutil.ignore_patterns(
        "__pycache__", *([] if with_install_record else ["_install.py"])))
    return target


def run(package_parent, **env):
    clean = {k: v for k, v in os.environ.items()
             if k not in ("VX_LIBRARY_PATH", "LD_LIBRARY_PATH", "PYTHONPATH")}
    clean.update(PYTHONPATH=str(package_parent), DISPLAY="", **env)
    return subprocess.run([sys.executable, "-c", PROBE], env=clean, cwd=str(package_parent),
                          capture_output=True, text=True, timeout=120)


@pytest.mark.skipif(ctypes.util.find_library("vx") is not None,
                    reason="the system's loader finds an installed libvx")
def test_import_without_libraries_lists_every_path_tried(tmp_path):
    copy_package(tmp_path)
    result = run(tmp_path, VX_LIBRARY_PATH=str(tmp_path / "nowhere"))
    assert result.returncode != 0
    assert "ImportError: vx: cannot load the kit's library vx; tried:" in result.stderr
    nowhere = str(tmp_path / "nowhere")
    for line in (os.path.join(nowhere, "libvx.so.0") + " (VX_LIBRARY_PATH): not there",
                 os.path.join(str(tmp_path / "vx"), "libvx.so.0") + " (beside the package): "
                 "not there",
                 "libvx.so.0 (system loader): ",
                 "libvx.so (system loader): ",
                 "Set VX_LIBRARY_PATH to the folder that holds libvx.so.0."):
        assert line in result.stderr


def test_libraries_from_vx_library_path(tmp_path):
    libs = tmp_path / "libs"
    libs.mkdir()
    for path in library_files():
        os.symlink(path, libs / os.path.basename(path))
    copy_package(tmp_path / "pkg")
    result = run(tmp_path / "pkg", VX_LIBRARY_PATH=os.pathsep.join(["/nonexistent", str(libs)]))
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == [str(libs / n) for n in
                                     ("libvx.so.0", "libvxUtil.so.0", "libvxhw.so.0")]


def test_libraries_beside_the_package(tmp_path):
    package = copy_package(tmp_path)
    for path in library_files():
        shutil.copy(path, package / os.path.basename(path))
    result = run(tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split()[0] == str(package / "libvx.so.0")


@pytest.mark.skipif(not os.environ.get("VX_TEST_INSTALL_PREFIX"),
                    reason="runs against a copy installed with cmake --install")
def test_the_installed_package_finds_its_prefix():
    prefix = os.path.realpath(os.environ["VX_TEST_INSTALL_PREFIX"])
    assert os.path.realpath(PACKAGE).startswith(prefix + os.sep)
    assert os.path.exists(os.path.join(PACKAGE, "_install.py"))
    assert "VX_LIBRARY_PATH" not in os.environ
    for library in vx.lib.libraries.values():
        assert os.path.realpath(library._name).startswith(prefix + os.sep), library._name
