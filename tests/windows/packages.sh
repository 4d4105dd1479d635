#!/usr/bin/env bash
# The packages in dist/ as a person would use them. The Debian package installs with apt-get,
# its launcher opens the greeting's window from any folder, and it uninstalls leaving none of its
# files. The Windows zip unpacks to one folder in which yolka.exe runs under Wine.
# tests/windows/packages.sh WINDOWS-BIN LINUX-BIN DIST
source "$(dirname "$0")/common.sh"
dist=$(cd "${3:?folder of the packages}" && pwd)
deb=$(ls "$dist"/yolka_*_amd64.deb 2>/dev/null | head -n1)
zip=$(ls "$dist"/yolka-*-windows-x64.zip 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no Debian package in $dist"
[ -n "$zip" ] || fail "no Windows zip in $dist"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq)

start_display

# A package left from an earlier run would make apt-get keep its files.
if dpkg-query -W -f='${Status}' yolka 2>/dev/null | grep -q 'install ok installed'; then
    "${apt[@]}" remove --purge yolka >/dev/null 2>&1
fi
installed_by_us=""
cleanup_more() { [ -z "$installed_by_us" ] || "${apt[@]}" remove --purge yolka >/dev/null 2>&1; }
installed_by_us=1
"${apt[@]}" install "$deb" >"$work/install.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$work/install.log")"
installed=$(dpkg-query -L yolka)
for f in /usr/games/yolka /usr/share/yolka/demo2.dat /usr/share/applications/yolka.desktop \
    /usr/share/icons/hicolor/64x64/apps/yolka.png /usr/share/doc/yolka/copyright; do
    [ -e "$f" ] || fail "$f is not installed"
done
pass "the Debian package installs"

# From a folder that holds none of its files (/usr/games is on users' PATH, not on root's).
(cd "$work" && SDL_AUDIODRIVER=dummy exec /usr/games/yolka) >"$work/yolka.out" 2>&1 &
program_pid=$!
window=$(wait_for_window)
screenshot "$window" "$work/installed.png"
[ "$(convert "$work/installed.png" -format '%[fx:maxima.r > 0.9 ? 1 : 0]' info:)" = 1 ] ||
    fail "the installed greeting's window is dark"
xdotool mousemove --window "$window" 320 100 key Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "the installed greeting ended with $exit_code ($(cat "$work/yolka.out"))"
pass "the installed launcher opens the window and Escape ends it with 0"

installed_by_us=""
"${apt[@]}" remove --purge yolka >"$work/remove.log" 2>&1 || fail "apt-get remove: $(tail -n 20 "$work/remove.log")"
dpkg-query -W -f='${Status}' yolka 2>/dev/null | grep -q 'install ok installed' && fail "still installed"
left=$(for f in $installed; do [ -f "$f" ] && echo "$f"; done; for d in /usr/share/yolka /usr/libexec/yolka /usr/share/doc/yolka; do [ -e "$d" ] && echo "$d"; done) || true
[ -z "$left" ] || fail "left behind after removal: $left"
pass "it uninstalls cleanly"

mkdir -p "$work/unzipped"
(cd "$work/unzipped" && unzip -q "$zip")
folder=$(ls -d "$work"/unzipped/*/)
[ "$(ls "$work/unzipped" | wc -l)" = 1 ] || fail "the zip does not unpack to one folder"
start_program "$folder" yolka.exe
window=$(wait_for_window)
hold_key "$window" Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "yolka.exe from the zip ended with $exit_code"
pass "the zip unpacks to a folder in which yolka.exe runs under Wine"
