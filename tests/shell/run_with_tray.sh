#!/bin/sh
# Runs a test program on a display of its own, a virtual X server (Xvfb) that no other test
# shares, with a notification area (trayer) at its bottom edge. Everything ends with the program.
#
#   run_with_tray.sh [--tray-later | --no-tray] [--window-manager] PROGRAM [ARGS...]
#
# --tray-later   the display starts without the tray: the program starts one when it wants it
# --no-tray      no XEmbed tray at all (a StatusNotifierItem host on the bus may stand in)
# --window-manager  openbox manages the windows: stacking, focus, minimising as on a desktop
set -eu
tray=now
window_manager=no
while :; do
    case "${1:-}" in
    --tray-later) tray=later ;;
    --no-tray) tray=none ;;
    --window-manager) window_manager=yes ;;
    *) break ;;
    esac
    shift
done
dir=$(mktemp -d)
cleanup() {
    for pid in ${tray_pid:-} ${wm_pid:-} ${xserver:-}; do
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
if [ "$window_manager" = yes ]; then
    # Debian's configuration, not the user's; plain openbox runs no autostart.
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$dir/openbox.log" 2>&1 &
    wm_pid=$!
    # A loaded machine may take a while; the tests mean nothing without it.
    for _ in $(seq 600); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        echo "run_with_tray.sh: the window manager did not start" >&2
        cat "$dir/openbox.log" >&2
        exit 1
    fi
fi
if [ "$tray" = now ]; then
    trayer --edge bottom --align right --widthtype request --height 28 >"$dir/trayer.log" 2>&1 &
    tray_pid=$!
fi
export QT_QPA_PLATFORM=xcb
"$@"
