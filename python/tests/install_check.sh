#!/usr/bin/env bash
# The Python suites against installed copies of the package, as users install it:
#   1. cmake --install into a temporary prefix; the package finds the prefix's libraries by
#      itself (no VX_LIBRARY_PATH);
#   2. pip install --no-build-isolation into a virtual environment that sees the system's
#      NumPy (python -m venv --system-site-packages), with VX_LIBRARY_PATH naming the
#      prefix's libraries.
#   install_check.sh BUILD_DIR SOURCE_DIR PYTHON SITE_DIR LIB_DIR
# SITE_DIR and LIB_DIR are the package's and the libraries' folders relative to the prefix.
set -euo pipefail
build=$1
source=$2
python=$3
site=$4
libdir=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
unset VX_LIBRARY_PATH PYTHONPATH LD_LIBRARY_PATH
# pytest must not find the source tree's package through the working folder.
cd "$work"
pytest_args=(-q -p no:cacheprovider -W error "$source/python/tests")

echo "== cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in "$site/vx/__init__.py" "$site/vx/_install.py" "$libdir/libvx.so.0"; do
    test -e "$prefix/$f" || { echo "missing after install: $f"; exit 1; }
done

echo "== pytest against $prefix/$site/vx"
PYTHONPATH=$prefix/$site VX_TEST_PACKAGE_DIR=$prefix/$site/vx VX_TEST_INSTALL_PREFIX=$prefix \
    "$python" -m pytest "${pytest_args[@]}"

echo "== pip install --no-build-isolation into a virtual environment"
"$python" -m venv --system-site-packages "$work/venv"
# pip builds in the folder it is given; a copy keeps the source tree clean.
cp -r "$source/python" "$work/python-src"
rm -rf "$work/python-src/tests"
"$work/venv/bin/python" -m pip install --no-build-isolation --no-index -q \
    "$work/python-src" > "$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }
venv_site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_path("purelib"))')

echo "== pytest against $venv_site/vx"
VX_LIBRARY_PATH=$prefix/$libdir VX_TEST_PACKAGE_DIR=$venv_site/vx \
    "$work/venv/bin/python" -m pytest "${pytest_args[@]}"
echo "python install check passed"
