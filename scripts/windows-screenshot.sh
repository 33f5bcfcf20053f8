#!/bin/sh
# A screenshot of the whole screen of a test X server with the Windows emulator window (title,
# menu, a volume) and its About and Keyboard Controls dialogs open, under Wine:
#   windows-screenshot.sh BUILD OUT.png      (BUILD: a 64-bit Windows build, e.g. build/windows)
# Needs x11-apps (xwd) and netpbm (xwdtopnm, pnmtopng).
set -eu
build=$(realpath "$1")
out=$(realpath -m "$2")
here=$(realpath "$(dirname "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    set -eu
    "$0/wine-prefix.sh" "$1/wine"
    "$0/wine-run.sh" "$1/wine" "$1/bin/screenshot_scene.exe" "$3/ready" "$3/done" &
    for i in $(seq 1 600); do [ -e "$3/ready" ] && break; sleep 0.1; done
    sleep 1
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$2"
    touch "$3/done"
    wait
    WINEPREFIX="$1/wine" /usr/lib/wine/wineserver -k || true
' "$here" "$build" "$out" "$work"
echo "wrote $out"
