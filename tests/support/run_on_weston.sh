#!/bin/sh
# Runs a test program as a client of a Wayland compositor of its own, Debian's weston, on a
# socket in a runtime folder of its own, so that tests running side by side never meet. The
# program gets no X display at all. Everything ends with the program.
#
#   run_on_weston.sh [--keyboard] PROGRAM [ARGS...]
#
# Without options weston runs with its headless backend, which has no seat: no keyboard, no
# pointer, and so no keyboard focus for any window. With --keyboard it runs with its X11 backend
# in a virtual X server of its own (Xvfb) instead: a seat with a keyboard and a pointer, windows
# that take the keyboard focus, and keys typed into the compositor's window with xdotool on the
# display given to the program as KOV_COMPOSITOR_DISPLAY.
set -eu
keyboard=no
if [ "${1:-}" = "--keyboard" ]; then
    keyboard=yes
    shift
fi
dir=$(mktemp -d)
chmod 700 "$dir"
cleanup() {
    for pid in ${compositor:-} ${xserver:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

export XDG_RUNTIME_DIR="$dir"
socket=kov-test-wayland
if [ "$keyboard" = yes ]; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xserver=$!
    for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
    KOV_COMPOSITOR_DISPLAY=":$(cat "$dir/display")"
    export KOV_COMPOSITOR_DISPLAY
    DISPLAY="$KOV_COMPOSITOR_DISPLAY" weston --backend=x11-backend.so --use-pixman \
        --socket="$socket" --idle-time=0 --width=1024 --height=768 >"$dir/weston.log" 2>&1 &
else
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --width=1024 \
        --height=768 >"$dir/weston.log" 2>&1 &
    # Qt's Wayland input method follows the seat, and crashes where there is none (Qt 6.4, as
    # only a headless compositor has none): the program types through the compose one instead.
    export QT_IM_MODULE=compose
fi
compositor=$!
for _ in $(seq 100); do [ -S "$dir/$socket" ] && break; sleep 0.1; done
if [ ! -S "$dir/$socket" ]; then
    echo "run_on_weston.sh: weston did not start" >&2
    cat "$dir/weston.log" >&2
    exit 1
fi
unset DISPLAY
export WAYLAND_DISPLAY="$socket"
export QT_QPA_PLATFORM=wayland
"$@"
