#!/bin/sh
# Runs a test program with a D-Bus session bus of its own: a private dbus-daemon, so that the
# program neither sees nor disturbs the desktop's bus (its tray host, its notification daemon)
# and tests running side by side do not see each other. Both end with the program.
#
#   run_with_session_bus.sh [--status-notifier-host] [--screen-reader] PROGRAM [ARGS...]
#
# --status-notifier-host also starts status_notifier_host.py, which owns
# org.kde.StatusNotifierWatcher and says that a host is registered, as a desktop's panel with
# StatusNotifierItem support does; the program starts once the watcher is on the bus.
# --screen-reader starts the desktop's accessibility bus (at-spi-bus-launcher) and says that a
# screen reader runs, as Orca does: Qt's AT-SPI bridge is then active in the program.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
with_host=no
screen_reader=no
while :; do
    case "${1:-}" in
    --status-notifier-host) with_host=yes ;;
    --screen-reader) screen_reader=yes ;;
    *) break ;;
    esac
    shift
done
has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}
dir=$(mktemp -d)
cleanup() {
    for pid in ${host:-} ${a11y:-} ${bus:-}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT INT TERM

dbus-daemon --session --nofork --nopidfile --address="unix:dir=$dir" --print-address=3 \
    3>"$dir/address" 2>"$dir/bus.log" &
bus=$!
for _ in $(seq 50); do [ -s "$dir/address" ] && break; sleep 0.1; done
if [ ! -s "$dir/address" ]; then
    echo "run_with_session_bus.sh: the bus did not start" >&2
    cat "$dir/bus.log" >&2
    exit 1
fi
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/address")
export DBUS_SESSION_BUS_ADDRESS

if [ "$with_host" = yes ]; then
    # Debian's python3-dbus is installed for the system's python, not for another one first
    # on the path.
    /usr/bin/python3 "$here/status_notifier_host.py" >"$dir/host.log" 2>&1 &
    host=$!
    for _ in $(seq 100); do has_owner org.kde.StatusNotifierWatcher && break; sleep 0.1; done
    if ! has_owner org.kde.StatusNotifierWatcher; then
        echo "run_with_session_bus.sh: the StatusNotifierItem host did not start" >&2
        cat "$dir/host.log" >&2
        exit 1
    fi
fi
if [ "$screen_reader" = yes ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$dir/a11y.log" 2>&1 &
    a11y=$!
    for _ in $(seq 100); do has_owner org.a11y.Bus && break; sleep 0.1; done
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
        variant:boolean:true >/dev/null
fi
"$@"
