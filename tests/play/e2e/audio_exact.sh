#!/usr/bin/env bash
# What yolka-play sent to the device equals the library's pull render of the same song at the
# same rate, byte for byte: with the screen and without it, cut by --seconds or to the song's
# own end, at several rates.
source "$(dirname "$0")/common.sh"
make_fixtures

# song | rate | seconds ("" for the whole song) | screen or lines | volume in percent
cases=(
    "$songs/heroes05.xm|44100|3|screen|100"
    "$songs/heroes02.xm|22050|2.5|lines|100"
    "$work/short.xm|48000||screen|100"
    "$work/wide32.xm|44100|2|lines|100"
    "$songs/heroes03.xm|44100|2|lines|50"
)
n=0
for entry in "${cases[@]}"; do
    IFS='|' read -r song rate seconds mode volume <<<"$entry"
    n=$((n + 1))
    export SDL_DISKAUDIOFILE="$work/played$n.raw"
    args=(--rate "$rate" --volume "$volume")
    [ -n "$seconds" ] && args+=(--seconds "$seconds")
    if [ "$mode" = screen ]; then
        rm -f "$work/status"
        tmux -S "$socket" kill-server 2>/dev/null || true
        start_play "${args[@]}" "$song"
        wait_for_exit
    else
        exit_status=0
        timeout 60 "$bin/yolka-play" "${args[@]}" "$song" </dev/null 2>"$work/stderr" | cat ||
            exit_status=$?
    fi
    [ "$exit_status" = 0 ] || fail "$song at $rate Hz ended with status $exit_status"
    gain=$(awk "BEGIN { print $volume / 100 }")
    "$bin/capture_check" exact "$SDL_DISKAUDIOFILE" "$song" "$rate" "${seconds:-3600}" "$gain" ||
        fail "$song at $rate Hz ($mode): the capture differs from the render"
    pass "$(basename "$song") at $rate Hz, ${seconds:-whole song}${seconds:+ s}, $mode, volume $volume%"
done
