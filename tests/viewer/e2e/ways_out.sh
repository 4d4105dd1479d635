#!/usr/bin/env bash
# The ways out of the greeting from outside its window: SIGINT, SIGTERM and SIGHUP end it with
# 128 + the signal's number and print nothing; a signal ignored when it started (nohup) stays
# ignored; the display going away ends it with exit code 1 and one line on standard error, not
# an abort.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat ReadMe.txt
export SDL_AUDIODRIVER=dummy
dir=$(run_dir ways summer.xm demo2.dat ReadMe.txt)
start_display

# Starts the greeting with SIGINT not ignored (a background job's is), and with the signal
# given, if any, ignored from the start; waits for its window.
start_greeting() {
    local ignored=${1:-}
    (
        if [ -n "$ignored" ]; then trap '' "$ignored"; fi
        trap - INT
        cd "$dir"
        exec "$bin/yolka"
    ) >"$work/yolka.out" 2>"$work/yolka.err" &
    yolka_pid=$!
    window=$(wait_for_window)
    sleep 0.5
}

for case in INT:130 TERM:143 HUP:129; do
    signal=${case%:*} want=${case#*:}
    start_greeting
    kill -s "$signal" "$yolka_pid"
    wait_for_exit
    [ "$exit_code" = "$want" ] || fail "SIG$signal: exit code $exit_code, expected $want"
    [ ! -s "$work/yolka.err" ] || fail "SIG$signal: printed on stderr: $(cat "$work/yolka.err")"
    [ ! -s "$work/yolka.out" ] || fail "SIG$signal: printed: $(cat "$work/yolka.out")"
    pass "SIG$signal ends it quietly with $want"
done

start_greeting HUP
kill -s HUP "$yolka_pid"
sleep 1
kill -0 "$yolka_pid" 2>/dev/null || fail "an ignored SIGHUP ended the greeting"
xdotool mousemove --window "$window" 320 100 key Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "Escape after an ignored SIGHUP: exit code $exit_code"
pass "a SIGHUP ignored from the start stays ignored"

start_greeting
kill "$display_pid"
wait "$display_pid" 2>/dev/null || true
display_pid=""
# It should be gone at once; five seconds leave room for a busy machine.
for _ in $(seq 50); do
    kill -0 "$yolka_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$yolka_pid" 2>/dev/null && fail "display gone: the greeting is still running after 5 s"
wait_for_exit
[ "$exit_code" = 1 ] || fail "display gone: exit code $exit_code ($(cat "$work/yolka.err"))"
[ "$(wc -l <"$work/yolka.err")" = 1 ] || fail "display gone: stderr is not one line: $(cat "$work/yolka.err")"
grep -q 'connection to the display was lost' "$work/yolka.err" ||
    fail "display gone: stderr says $(cat "$work/yolka.err")"
pass "losing the display ends it with exit code 1 and one line: $(cat "$work/yolka.err")"
