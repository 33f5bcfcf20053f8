#!/bin/sh
# Runs a Windows program of the build under Wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# PREFIX is the build's own Wine prefix (scripts/wine-prefix.sh makes it). The program's exit
# status is this script's.
WINEPREFIX=$(realpath -m "$1")
shift
WINEARCH=win64
WINEDEBUG=${WINEDEBUG:--all}
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
exec "${VX_WINE:-/usr/lib/wine/wine64}" "$@"
