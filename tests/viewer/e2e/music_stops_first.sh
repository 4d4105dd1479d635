#!/usr/bin/env bash
# Escape stops the music before the window closes. SDL's disk driver writes what it plays into a
# pipe whose reader the test holds still: the music's stop then waits for the device to finish
# its last write, and the window must still be open all that time. Once the reader goes on, the
# music stops, the window closes and the exit code is 0.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat ReadMe.txt

dir=$(run_dir music summer.xm demo2.dat ReadMe.txt)
start_display
mkfifo "$work/played.pipe"
cat "$work/played.pipe" >"$work/played.raw" &
reader_pid=$!
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.pipe"
(cd "$dir" && exec "$bin/yolka") >"$work/yolka.out" 2>&1 &
yolka_pid=$!
window=$(wait_for_window)
xdotool mousemove --window "$window" 320 100
sleep 2

kill -STOP "$reader_pid"
sleep 1  # the pipe fills and the device's writes stall
xdotool key Escape
sleep 2
kill -0 "$yolka_pid" 2>/dev/null || fail "the greeting ended while its sound device was still busy"
xdotool search --onlyvisible --name '^yolka$' >/dev/null || fail "the window closed before the music stopped"
pass "the window stays open while the music is stopping"

kill -CONT "$reader_pid"
wait_for_exit
[ "$exit_code" = 0 ] || fail "the greeting ended with $exit_code ($(cat "$work/yolka.out"))"
wait "$reader_pid" || true
if xdotool search --onlyvisible --name '^yolka$' >/dev/null 2>&1; then fail "the window is still open"; fi
pass "after the music stopped the window closed and the exit code is 0"
[ -s "$work/played.raw" ] || fail "nothing was played"
