#!/usr/bin/env bash
# A list with files that are not songs: each is reported with its reason and skipped, and the
# next one plays, with the screen and without. No device, no playable file and a wrong command
# line each give a clear message and their exit status; --quiet prints no progress.
source "$(dirname "$0")/common.sh"
make_fixtures
echo "just some text, no module" >"$work/notasong.xm"

# Without a terminal: the progress lines and the reports on standard error.
status=0
timeout 60 "$bin/yolka-play" --seconds 2 "$songs/heroes01.xm" "$work/notasong.xm" \
    "$work/missing.xm" "$work/short.xm" </dev/null 2>"$work/stderr" | cat || status=$?
[ "$status" = 0 ] || fail "the list ended with status $status"
ours=$(grep -v '^CRITICAL:' "$work/stderr" || true)  # the disk driver's own notices left out
order=$(echo "$ours" | grep -nE '^(Playing|yolka-play: skipped)' | cut -d: -f2-)
expected_order='Playing '"$songs"'/heroes01.xm
yolka-play: skipped '"$work"'/notasong.xm
yolka-play: skipped '"$work"'/missing.xm
Playing '"$work"'/short.xm'
[ "$(echo "$order" | sed -E 's/^(Playing [^:]*|yolka-play: skipped [^:]*):.*/\1/')" = "$expected_order" ] ||
    fail "the songs were not played and skipped in order: $order"
reason_format=$(echo "$ours" | sed -n 's/.*notasong\.xm: //p')
reason_open=$(echo "$ours" | sed -n 's/.*missing\.xm: //p')
[ -n "$reason_format" ] && [ -n "$reason_open" ] && [ "$reason_format" != "$reason_open" ] ||
    fail "the skipped files are not reported with their own reasons: '$reason_format', '$reason_open'"
grep -qE "heroes01\.xm +0:0[0-2] / 0:02 +order" <<<"$ours" || fail "no progress line for the first song"
pass "skipped with reasons ('$reason_format', '$reason_open'), the next song played"

# On the screen: the report shows at the bottom while the next song plays, and again on
# standard error once the screen is gone.
start_play "$work/notasong.xm" "$work/short.xm" "$songs/heroes03.xm"
wait_for_text 'Short one'
screen_has "skipped .*notasong\.xm: $reason_format" || fail "the screen does not report the skipped file"
wait_for_text 'inci zif'
keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
grep -q "skipped .*notasong\.xm: $reason_format" "$work/stderr" || fail "the report is not repeated after the screen"
pass "the screen reports the skipped file and plays on"

# --quiet: no progress, only what went wrong.
timeout 60 "$bin/yolka-play" --quiet --seconds 1.5 "$work/notasong.xm" "$work/short.xm" \
    </dev/null 2>"$work/quiet" | cat
quiet=$(grep -v '^CRITICAL:' "$work/quiet" || true)
[ "$quiet" = "yolka-play: skipped $work/notasong.xm: $reason_format" ] ||
    fail "--quiet printed more than the skipped file: $quiet"
pass "--quiet prints nothing but the skipped file"

# --help and the man page name the same options.
help=$("$bin/yolka-play" --help) || fail "--help did not exit 0"
page="$(dirname "$0")/../../../tools/play/yolka-play.1"
listed=$(echo "$help" | grep -oE -- '--[a-z-]+' | sort -u)
[ "$(echo "$listed" | wc -l)" -ge 9 ] || fail "--help lists too few options: $listed"
for option in $listed; do
    grep -qF -- "${option//-/\\-}" "$page" || fail "the man page lacks $option"
done
pass "--help and the man page agree on the options"

# Failures with their exit status: usage 2, no device 1, nothing playable 1.
expect() {
    local want=$1 pattern=$2
    shift 2
    local got=0
    timeout 60 "$@" </dev/null >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$want" ] || fail "'$*' ended with $got, not $want: $(cat "$work/err")"
    grep -qE -- "$pattern" "$work/err" || fail "'$*' did not say '$pattern': $(cat "$work/err")"
}
expect 2 "needs a value" "$bin/yolka-play" --seconds
expect 2 "--rate wants" "$bin/yolka-play" --rate 100 "$work/short.xm"
expect 2 "no file to play" "$bin/yolka-play"
expect 1 "skipped .*notasong" "$bin/yolka-play" "$work/notasong.xm" "$work/missing.xm"
SDL_DISKAUDIOFILE=/nonexistent/folder/played.raw \
    expect 1 "cannot open the sound device: .+" "$bin/yolka-play" "$work/short.xm"
pass "usage, no device and nothing to play end with 2, 1 and 1 and say why"

# --repeat reaches the library: the 20-second song lasts twice as long with one repeat.
for entry in "0|0:20" "1|0:40" "-1|--:--"; do
    IFS='|' read -r repeat duration <<<"$entry"
    timeout 60 "$bin/yolka-play" --repeat "$repeat" --seconds 0.2 "$work/wide32.xm" </dev/null \
        2>"$work/err" | cat
    grep -q "^Playing .*wide32\.xm: \"Thirty-two tracks\", FastTracker v2\.00, 32 channels, $duration\$" \
        "$work/err" || fail "--repeat $repeat: not announced as lasting $duration: $(cat "$work/err")"
done
pass "--repeat 0, 1 and -1 give one pass, two and forever"

# --loop starts the list again, skipping what does not load each time round; a list of which
# nothing loads ends instead of going round for ever.
timeout 60 "$bin/yolka-play" --loop "$work/short.xm" "$work/notasong.xm" </dev/null \
    >"$work/out" 2>"$work/err" &
looping=$!  # timeout's, which passes SIGTERM on
three_rounds() { [ "$(grep -c '^Playing .*short\.xm' "$work/err")" -ge 3 ]; }
wait_until "--loop did not start the list again" three_rounds
kill -TERM "$looping"
status=0
wait "$looping" || status=$?
[ "$status" = 0 ] || fail "SIGTERM ended the looping player with status $status"
[ "$(grep -c 'skipped .*notasong' "$work/err")" -ge 2 ] || fail "--loop did not report the bad file each round"
expect 1 "skipped .*notasong" "$bin/yolka-play" --loop "$work/notasong.xm" "$work/missing.xm"
pass "--loop goes round the list and ends when nothing in it plays"
