#!/usr/bin/env bash
# What the running greeting played, captured by SDL's disk driver, equals byte for byte what
# yolka-render makes of summer.xm over the same length.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat ReadMe.txt
[ -x "$bin/yolka-render" ] || skip "yolka-render is not built"
[ -x "$bin/pcm_compare" ] || skip "pcm_compare is not built"
command -v sox >/dev/null || skip "sox is not installed"

dir=$(run_dir audio summer.xm demo2.dat ReadMe.txt)
start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw"
(cd "$dir" && exec "$bin/yolka") >"$work/yolka.out" 2>&1 &
yolka_pid=$!
wait_for_window >/dev/null
sleep 5
xdotool key Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "the greeting ended with $exit_code ($(cat "$work/yolka.out"))"

bytes=$(stat -c %s "$work/played.raw")
seconds=$((bytes / 176400 + 2))
"$bin/yolka-render" "$dir/summer.xm" "$work/render.wav" --seconds "$seconds" --rules greeting 2>/dev/null
sox "$work/render.wav" -t raw -e signed -b 16 -c 2 -r 44100 "$work/render.raw"
# At least three seconds of music must have been captured and compared.
"$bin/pcm_compare" "$work/played.raw" "$work/render.raw" $((3 * 44100)) || fail "audio differs"
pass "the greeting played exactly the render"
