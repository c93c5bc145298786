#!/usr/bin/env bash
# The Debian packages as a user gets them: made by cpack from this build, installed with dpkg on
# this machine, the programs run from where they were installed, the desktop entries and manual
# pages checked, then removed again, leaving the machine's packages as they were. Needs root and
# dpkg: elsewhere it says why and is skipped (77).
set -euo pipefail
build=$(cd "$1" && pwd)
# Output reaches grep through a variable here, never a pipe: grep -q leaving a pipe early would
# fail the command before it under pipefail.

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v dpkg >/dev/null || skip "no dpkg on this machine"
for package in kovlogin kov-router-sim; do
    if grep -q ' installed$' <<<"$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)"; then
        skip "$package is installed on this machine: the test could not leave it as it was"
    fi
done

work=$(mktemp -d -t kov-package.XXXXXX)
packages_before=$(dpkg-query -W -f='${Package} ${Version} ${Status}\n')
desktop_pid=
cleanup() {
    [ -z "$desktop_pid" ] || kill "$desktop_pid" 2>/dev/null || true
    dpkg_waiting --purge kovlogin kov-router-sim >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# dpkg, waiting while another installation on the machine holds its lock.
dpkg_waiting() {
    local out
    for _ in $(seq 90); do
        if out=$(dpkg "$@" 2>&1); then
            echo "$out"
            return 0
        fi
        grep -q 'dpkg frontend lock\|dpkg status database is locked' <<<"$out" || break
        sleep 2
    done
    echo "$out" >&2
    return 1
}

echo "== cpack"
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not make the packages"; }
client=$(echo "$work"/packages/kovlogin_*.deb)
sim=$(echo "$work"/packages/kov-router-sim_*.deb)
[ -f "$client" ] && [ -f "$sim" ] || fail "cpack made $(ls "$work/packages")"

echo "== dependencies"
client_depends=$(dpkg-deb -f "$client" Depends)
sim_depends=$(dpkg-deb -f "$sim" Depends)
echo "kovlogin: $client_depends"
echo "kov-router-sim: $sim_depends"
for needed in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6dbus6 libqt6printsupport6; do
    grep -q "\b$needed\b" <<<"$client_depends" || fail "kovlogin does not depend on $needed"
done
! grep -q libssl <<<"$client_depends" || fail "the client depends on a crypto library"
# Loading the network library with its Kerberos and proxy libraries cost a tenth of the start.
! grep -q libqt6network <<<"$client_depends" || fail "the client depends on Qt's network library"
grep -q '\blibssl3\b' <<<"$sim_depends" || fail "kov-router-sim does not depend on libssl3"
! grep -q libqt6 <<<"$sim_depends" || fail "kov-router-sim depends on Qt"

echo "== cmake --install lays the packages' tree"
for component in client routersim; do
    DESTDIR="$work/stage" cmake --install "$build" --component "$component" >/dev/null
done
diff <(cd "$work/stage" && find . -type f | sort) \
    <(for deb in "$client" "$sim"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done |
        grep -v '/$' | sort) || fail "cmake --install and the packages differ"

echo "== dpkg -i"
dpkg_waiting -i "$client" "$sim" || fail "the packages did not install"
grep -q '/etc/xdg/autostart/kovlogin-autostart.desktop' <<<"$(dpkg-query -W -f='${Conffiles}' kovlogin)" ||
    fail "the autostart entry is not a configuration file of the package"

echo "== the installed programs"
version=$(/usr/bin/kovlogin --version)
echo "$version"
grep -qx 'Version 6.3 Rev. 4' <<<"$version" && grep -qx 'Protocol version 1' <<<"$version" ||
    fail "kovlogin --version says something else"
token=$(/usr/bin/kov-router-sim --clock 0 --print-token demo)
[[ "$token" =~ ^[0-9]{6}$ ]] || fail "kov-router-sim printed \"$token\" for a token code"
grep -q '^Usage: kov-router-sim' <<<"$(/usr/bin/kov-router-sim --help)" || fail "kov-router-sim --help"

# kovlogin starts the installed desktop client, which opens its port.
listening() { [ -n "$(ss -Huln "sport = :$1")" ]; }
port=$((20000 + RANDOM % 40000))
while listening "$port"; do port=$((20000 + RANDOM % 40000)); done
printf '[KOV]\nPrxPort=%s\n' "$port" >"$work/KELDO.INI"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" /usr/bin/kovlogin --profile "$work/KELDO.INI" \
    >"$work/desktop.log" 2>&1 &
desktop_pid=$!
for _ in $(seq 100); do
    listening "$port" && break
    sleep 0.1
done
listening "$port" || { cat "$work/desktop.log"; fail "no client listens on $port"; }
[ "$(readlink "/proc/$desktop_pid/exe")" = /usr/libexec/kovlogin/kovlogin-desktop ] ||
    fail "kovlogin started $(readlink "/proc/$desktop_pid/exe")"
kill "$desktop_pid"
wait "$desktop_pid" 2>/dev/null || true
desktop_pid=

echo "== documentation"
for package in kovlogin kov-router-sim; do
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "/usr/share/doc/$package/copyright" || fail "$package has no copyright file"
done
example=/usr/share/doc/kovlogin/examples/KELDO.INI
report=$(/usr/bin/kovlogin --check-profile "$example") || { echo "$report"; fail "$example does not check"; }
grep -q 'ManagedRoutersOnly=ON' "$example" || fail "$example has no policy"

echo "== desktop entries, icons, help"
for entry in /usr/share/applications/kovlogin.desktop /etc/xdg/autostart/kovlogin-autostart.desktop; do
    report=$(desktop-file-validate "$entry" 2>&1) || { echo "$report"; fail "$entry is not valid"; }
    ! grep -E 'error|warning' <<<"$report" || fail "$entry has warnings"
done
grep -qx 'X-GNOME-Autostart-enabled=true' /etc/xdg/autostart/kovlogin-autostart.desktop ||
    fail "the autostart entry is not enabled"
for size in 16 32 48; do
    grep -q "$size x $size" <<<"$(file "/usr/share/icons/hicolor/${size}x${size}/apps/kovlogin.png")" ||
        fail "no $size pixel icon"
done
grep -q SVG <<<"$(file /usr/share/icons/hicolor/scalable/apps/kovlogin.svg)" || fail "no scalable icon"
[ -f /usr/share/kovlogin/help/index.html ] || fail "the help pages are not installed"

echo "== manual pages"
for page in kovlogin kov-router-sim; do
    file="/usr/share/man/man1/$page.1.gz"
    grep -q "\"$page - " <<<"$(lexgrog "$file")" || fail "$file has no NAME line lexgrog reads"
    warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; fail "$file renders with warnings"; }
    grep -q '^SYNOPSIS' <<<"$(MANWIDTH=80 man -l "$file" 2>/dev/null)" || fail "$file does not render"
done

echo "== dpkg --purge"
dpkg_waiting --purge kovlogin kov-router-sim >/dev/null || fail "the packages did not go"
for gone in /usr/bin/kovlogin /usr/libexec/kovlogin /usr/share/kovlogin /usr/share/doc/kovlogin \
    /etc/xdg/autostart/kovlogin-autostart.desktop /usr/bin/kov-router-sim; do
    [ ! -e "$gone" ] || fail "$gone is still there"
done
[ "$(dpkg-query -W -f='${Package} ${Version} ${Status}\n')" = "$packages_before" ] ||
    fail "the machine's packages are not as they were"
echo "passed"
