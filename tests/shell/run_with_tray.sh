#!/bin/sh
# Runs a test program on a display of its own that has a notification area: a virtual X server
# (Xvfb) with a tray (trayer) at its bottom edge. Both end with the program. With --tray-later the
# display starts without the tray: the program starts one itself when it wants it.
set -eu
tray_now=yes
if [ "${1:-}" = "--tray-later" ]; then
    tray_now=no
    shift
fi
dir=$(mktemp -d)
cleanup() {
    for pid in ${tray:-} ${xserver:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xserver=$!
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$dir/display")"
export DISPLAY
if [ "$tray_now" = yes ]; then
    trayer --edge bottom --align right --widthtype request --height 28 >"$dir/trayer.log" 2>&1 &
    tray=$!
fi
export QT_QPA_PLATFORM=xcb
"$@"
