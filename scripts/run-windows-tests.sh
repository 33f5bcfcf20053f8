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
# Under load Wine now and then ends a process before the program starts, with no output at all
# (about one case in a few thousand here; the Linux legs run the same cases natively). Cases
# that fail run once more, after the list of them and their first output have been printed,
# so that a case failing twice still fails the leg and a single failure stays in the log.
if ! ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 300 "$@"; then
    echo "run-windows-tests: these cases failed and run once more:"
    cat "$build/Testing/Temporary/LastTestsFailed.log"
    ctest --test-dir "$build" --rerun-failed --output-on-failure --timeout 300 "$@"
fi
