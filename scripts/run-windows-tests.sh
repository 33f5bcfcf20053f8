#!/bin/sh
# Runs the tests of a 64-bit Windows build under Wine: run-windows-tests.sh BUILD [CTEST ARGS].
# Call it inside the test X server (xvfb-run). The build's own Wine prefix is made once; its
# Wine server is started before CTest lists the cases and stopped before the X server goes.
set -eu
build=$1
shift
here=$(dirname "$0")
prefix=$(realpath -m "$build/wine")
stop() { WINEPREFIX=$prefix "${VX_WINESERVER:-/usr/lib/wine/wineserver}" -k 2>/dev/null || true; }
trap stop EXIT
"$here/wine-prefix.sh" "$prefix"
ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 "$@"
