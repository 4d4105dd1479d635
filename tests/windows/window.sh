#!/usr/bin/env bash
# The greeting's window under Wine: 640 x 570; the band from the line under the captions to the
# line above the marquee (separator lines, wish, arrow bars with their triangles, panel) is drawn
# as on Linux, pixel for pixel at the window's 16-bit depth; Page Down moves the panel by ten
# lines; Escape held for a moment and the close button each end it with exit code 0.
source "$(dirname "$0")/common.sh"
probe=$linux_bin/panel_probe
[ -x "$probe" ] || fail "panel_probe is not built"
[ -x "$linux_bin/yolka" ] || fail "the Linux yolka is not built"

dir=$(run_dir window yolka.exe summer.xm demo2.dat)
# Line i: i spaces, then double vertical bars, so the probe can tell the first line shown.
for i in $(seq 0 29); do
    printf '%*s\xba\xba\xba\r\n' "$i" ''
done >"$dir/ReadMe.txt"
cp "$linux_bin/yolka" "$dir/"
start_display

(cd "$dir" && SDL_AUDIODRIVER=dummy exec ./yolka) >"$work/linux.out" 2>&1 &
linux_pid=$!
linux_window=""
# As long as the Windows programs get (30 s): a busy machine can be slow to start it.
for _ in $(seq 300); do
    linux_window=$(xdotool search --onlyvisible --name '^yolka$' 2>/dev/null | head -n1) && [ -n "$linux_window" ] && break
    kill -0 "$linux_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$linux_window" ] ||
    fail "the Linux greeting showed no window ($(tail -n 5 "$work/linux.out"))"
# On Linux Allegro draws the pointer into the window: keep it out of the band.
xdotool mousemove --window "$linux_window" 320 100
sleep 1
screenshot "$linux_window" "$work/linux.png"
xdotool key Escape
wait "$linux_pid" || fail "the Linux greeting did not end cleanly"

start_program "$dir" yolka.exe
window=$(wait_for_window)
pass "window 640x570"
xdotool mousemove --window "$window" 320 100
sleep 1
screenshot "$window" "$work/windows.png"
band "$work/linux.png" "$work/linux.band"
band "$work/windows.png" "$work/windows.band"
differing=$(paste -d' ' "$work/linux.band" "$work/windows.band" | awk '$1 != $4 || $2 != $5 || $3 != $6' | wc -l)
[ "$differing" = 0 ] || fail "$differing pixels of rows 200-540 differ from Linux (see $work)"
pass "rows 200-540 (lines, wish, arrow bars, triangles, panel) as on Linux"

panel() {
    sleep 0.3
    screenshot "$window" "$work/shot.ppm"
    "$probe" "$work/shot.ppm"
}
state=$(panel)
case $state in
    "size=640x570 first=0 top="*) ;;
    *) fail "at start the panel shows: $state" ;;
esac
top0=${state##*top=}
# Page Down is read from the key buffer: one press, and no time for the key to repeat.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Next
state=$(panel)
[ "$state" = "size=640x570 first=10 top=$top0" ] || fail "after Page Down the panel shows: $state"
pass "Page Down moves the panel ten lines"

hold_key "$window" Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "Escape ended with exit code $exit_code"
pass "Escape ends it with exit code 0"

# The close button: what a window manager sends when it is clicked.
start_program "$dir" yolka.exe
window=$(wait_for_window)
sleep 0.5
"$linux_bin/close_request" "$window" || fail "could not send the close request"
wait_for_exit
[ "$exit_code" = 0 ] || fail "the close button ended it with exit code $exit_code"
pass "the close button ends it with exit code 0"
