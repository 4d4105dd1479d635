#!/usr/bin/env bash
# Every way out stops the music before the window closes: Escape, the window's close button and
# a request to end by signal. SDL's disk driver writes what it plays into a pipe whose reader the
# test holds still: the music's stop then waits for the device to finish its last write, and the
# window must still be open all that time. Once the reader goes on, the music stops, the window
# closes and the exit code is the way's own.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat ReadMe.txt
[ -x "$bin/wm_close" ] || skip "wm_close is not built"

dir=$(run_dir music summer.xm demo2.dat ReadMe.txt)
start_display
export SDL_AUDIODRIVER=disk

# way: escape, close or a signal name; want: the exit code that way gives.
check_way() {
    local way=$1 want=$2
    rm -f "$work/played.pipe" "$work/played.raw"
    mkfifo "$work/played.pipe"
    cat "$work/played.pipe" >"$work/played.raw" &
    local reader_pid=$!
    (cd "$dir" && SDL_DISKAUDIOFILE="$work/played.pipe" exec "$bin/yolka") >"$work/yolka.out" 2>&1 &
    yolka_pid=$!
    local window
    window=$(wait_for_window)
    xdotool mousemove --window "$window" 320 100
    sleep 2

    kill -STOP "$reader_pid"
    sleep 1  # the pipe fills and the device's writes stall
    case $way in
        escape) xdotool key Escape ;;
        close) "$bin/wm_close" "$window" ;;
        *) kill -s "$way" "$yolka_pid" ;;
    esac
    sleep 2
    kill -0 "$yolka_pid" 2>/dev/null || fail "$way: the greeting ended while its sound device was still busy"
    xdotool search --onlyvisible --name '^yolka$' >/dev/null ||
        fail "$way: the window closed before the music stopped"
    pass "$way: the window stays open while the music is stopping"

    kill -CONT "$reader_pid"
    wait_for_exit
    [ "$exit_code" = "$want" ] || fail "$way: the greeting ended with $exit_code ($(cat "$work/yolka.out"))"
    wait "$reader_pid" || true
    if xdotool search --onlyvisible --name '^yolka$' >/dev/null 2>&1; then
        fail "$way: the window is still open"
    fi
    pass "$way: after the music stopped the window closed and the exit code is $want"
    [ -s "$work/played.raw" ] || fail "$way: nothing was played"
}

check_way escape 0
check_way close 0
check_way TERM 143
