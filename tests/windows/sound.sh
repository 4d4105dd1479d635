#!/usr/bin/env bash
# The greeting's music under Wine. Through a PulseAudio null sink, what it played equals the
# offline render of summer.xm in every 2-second block that Wine did not cut (where Wine falls
# behind, the recording may only hold silence or skip ahead; see capture_compare). Without any sound
# device it opens and runs silently and still ends with 0 on Escape.
source "$(dirname "$0")/common.sh"
compare=$linux_bin/capture_compare
[ -x "$compare" ] || fail "capture_compare is not built"

dir=$(run_dir sound yolka.exe summer.xm demo2.dat ReadMe.txt)
start_display

# No sound server and no sound card: waveOut has no device.
start_program "$dir" yolka.exe
window=$(wait_for_window)
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "without a sound device the greeting ended early"
hold_key "$window" Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "without a sound device: exit code $exit_code"
pass "without a sound device the greeting runs silently and Escape ends it with 0"

# Wine's path to the sound server falls behind when the machine is busy: with its default short
# buffer the recording had a gap every few tenths of a second under load, with 200 ms next to
# none. As far as allowed, the server, Wine and the recorder also run ahead of other work.
export PULSE_LATENCY_MSEC=200
start_sound_server
export YOLKA_WINE_NICE=-10
wineserver -k 2>/dev/null || true  # a new wineserver, started at that nice value too
nice -n -10 parec -d yolka.monitor --raw --format=s16le --rate=44100 --channels=2 >"$work/played.raw" &
parec_pid=$!
start_program "$dir" yolka.exe
window=$(wait_for_window)
sleep 12
hold_key "$window" Escape
wait_for_exit
sleep 0.5
kill -INT "$parec_pid"  # SIGINT: parec writes out its last buffer
wait "$parec_pid" || true
[ "$exit_code" = 0 ] || fail "with sound: exit code $exit_code ($(cat "$work/yolka.out"))"

seconds=$(($(stat -c %s "$work/played.raw") / 176400 + 5))
"$linux_bin/yolka-render" "$dir/summer.xm" "$work/render.wav" --seconds "$seconds" \
    --rules greeting 2>/dev/null
sox "$work/render.wav" -t raw -e signed -b 16 -c 2 -r 44100 "$work/render.raw"
# At least three whole 2-second blocks of the song compared (of about six).
"$compare" "$work/played.raw" "$work/render.raw" 3 || fail "the music differs from the render"
pass "the music played through waveOut is the offline render"
