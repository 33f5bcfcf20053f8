#!/bin/sh
# Makes the Wine prefix of a Windows build (once) and starts its Wine server for the tests:
#   wine-prefix.sh PREFIX
# Under a test X server there is no window manager: Wine would wait two seconds for every
# window it hides or destroys, unless it manages its windows itself (Managed=N). The server
# stays up (-p) so that the many short test processes do not each start one, and one warm-up
# process starts Wine's services before CTest discovers tests.
set -eu
prefix=$(realpath -m "$1")
here=$(dirname "$0")
server=${VX_WINESERVER:-/usr/lib/wine/wineserver}
run() { "$here/wine-run.sh" "$prefix" "$@"; }
export WINEPREFIX="$prefix"
if [ ! -f "$prefix/.vx-ready" ]; then
    mkdir -p "$prefix"
    log=$prefix/setup.log
    run wineboot -i > "$log" 2>&1 || true
    run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >> "$log" 2>&1 || true
    # The server that made the prefix writes the registry as it ends.
    "$server" -k 2>/dev/null || true
    if ! grep -q '"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
        echo "wine-prefix: could not set up $prefix:" >&2
        cat "$log" >&2
        exit 1
    fi
    touch "$prefix/.vx-ready"
fi
"$server" -p
run cmd /c exit 0 > /dev/null 2>&1 < /dev/null || true
