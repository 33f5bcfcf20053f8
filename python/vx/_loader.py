"""Finding and loading the kit's three shared libraries.

Each library is looked for, in this order:

1. in the folders named by the environment variable ``VX_LIBRARY_PATH`` (one folder, or several
   separated by ``os.pathsep``);
2. beside this package (a copy of the libraries shipped inside it);
3. in the library folder of the install prefix the package was installed into by
   ``cmake --install`` (recorded, relative to the package, in ``_install.py``);
4. through the system's loader by file name alone (``LD_LIBRARY_PATH``, the loader's cache and
   standard folders on Linux; the application folder, the system folders and
   ``os.add_dll_directory`` folders on Windows).

The core library is loaded first, so that the other two find it already loaded.
"""

import ctypes
import os
import sys

# File names of each library, the run-time name first.
if sys.platform == "win32":
    _FILE_NAMES = {
        "vx": ("vx.dll", "libvx.dll"),
        "vxUtil": ("vxUtil.dll", "libvxUtil.dll"),
        "vxhw": ("vxhw.dll", "libvxhw.dll"),
    }
elif sys.platform == "darwin":
    _FILE_NAMES = {
        "vx": ("libvx.0.dylib", "libvx.dylib"),
        "vxUtil": ("libvxUtil.0.dylib", "libvxUtil.dylib"),
        "vxhw": ("libvxhw.0.dylib", "libvxhw.dylib"),
    }
else:
    _FILE_NAMES = {
        "vx": ("libvx.so.0", "libvx.so"),
        "vxUtil": ("libvxUtil.so.0", "libvxUtil.so"),
        "vxhw": ("libvxhw.so.0", "libvxhw.so"),
    }

LIBRARY_NAMES = ("vx", "vxUtil", "vxhw")


def _installed_library_dir():
    """The library folder of the prefix that ``cmake --install`` put this package into."""
    try:
        from . import _install  # written by the installation only
    except ImportError:
        return None
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, _install.LIBRARY_DIR))


def search_folders():
    """The folders searched before the system's loader, in order, each with where it came from."""
    folders = []
    for folder in os.environ.get("VX_LIBRARY_PATH", "").split(os.pathsep):
        if folder:
            folders.append((folder, "VX_LIBRARY_PATH"))
    folders.append((os.path.dirname(os.path.abspath(__file__)), "beside the package"))
    installed = _installed_library_dir()
    if installed:
        folders.append((installed, "install prefix"))
    return folders


def _load_one(name, tried):
    for folder, origin in search_folders():
        for file_name in _FILE_NAMES[name]:
            path = os.path.join(folder, file_name)
            if not os.path.exists(path):
                tried.append("%s (%s): not there" % (path, origin))
                continue
            try:
                return ctypes.CDLL(path)
            except OSError as error:
                tried.append("%s (%s): %s" % (path, origin, error))
    for file_name in _FILE_NAMES[name]:
        try:
            return ctypes.CDLL(file_name)
        except OSError as error:
            tried.append("%s (system loader): %s" % (file_name, error))
    return None


def load_libraries():
    """Loads vx, vxUtil and vxhw; returns them as a dict by name.

    Raises ImportError naming every path tried when one of them cannot be loaded.
    """
    libraries = {}
    for name in LIBRARY_NAMES:
        tried = []
        library = _load_one(name, tried)
        if library is None:
            raise ImportError(
                "vx: cannot load the kit's library %s; tried:\n  %s\n"
                "Set VX_LIBRARY_PATH to the folder that holds %s."
                % (name, "\n  ".join(tried), _FILE_NAMES[name][0]),
                name="vx",
            )
        libraries[name] = library
    return libraries
