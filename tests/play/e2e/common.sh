# Shared by the player's end-to-end scripts: sourced, with the folder of the built programs and
# the folder of real songs as arguments. yolka-play runs in a tmux pane of its own server; SDL's
# disk driver writes what it played to $work/played.raw. Waits poll with a deadline, so a busy
# machine makes the tests slower, not wrong.
set -euo pipefail

bin=$(cd "${1:?folder of yolka-play}" && pwd)
songs=$(cd "${2:?folder of real songs}" && pwd)
work=$(mktemp -d)
socket="$work/tmux.sock"
deadline_seconds=${PLAY_TEST_DEADLINE:-30}

# What the tests need is built and installed by the project's set-up: its absence is a failure.
missing() {
    echo "FAIL: missing: $*" >&2
    exit 1
}
fail() {
    echo "FAIL: $*" >&2
    if [ -S "$socket" ]; then
        echo "--- screen:" >&2
        tmux -S "$socket" capture-pane -p >&2 2>/dev/null || true
    fi
    [ -s "$work/stderr" ] && { echo "--- stderr:" >&2; cat "$work/stderr" >&2; }
    exit 1
}
pass() { echo "ok: $*"; }

cleanup() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

[ -x "$bin/yolka-play" ] || missing "yolka-play is not built"
[ -x "$bin/capture_check" ] || missing "capture_check is not built"
command -v tmux >/dev/null || missing "tmux is not installed"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw"

# Writes the test's own songs (wide32.xm, wide64.it, short.xm) into $work.
make_fixtures() {
    [ -x "$bin/play_fixtures" ] || missing "play_fixtures is not built"
    "$bin/play_fixtures" "$work" || fail "cannot write the fixtures"
}

# Starts yolka-play with the given arguments in a pane of $columns x $lines. The pane's shell
# keeps the terminal's modes before and after, and the exit status, then stays open.
columns=100
lines=40
start_play() {
    local args
    args=$(printf '%q ' "$@")
    cat >"$work/run.sh" <<SCRIPT
cd "$work"
stty -a >stty.before
"$bin/yolka-play" $args 2>stderr
echo \$? >status.part && mv status.part status
stty -a >stty.after
exec sleep 600
SCRIPT
    tmux -S "$socket" -f /dev/null new-session -d -x "$columns" -y "$lines" "bash $work/run.sh"
}

screen_text() { tmux -S "$socket" capture-pane -p; }
keys() { tmux -S "$socket" send-keys "$@"; }

# Polls until the condition (a command) holds; fails with the message at the deadline.
wait_until() {
    local message=$1
    shift
    local end=$((SECONDS + deadline_seconds))
    until "$@"; do
        ((SECONDS < end)) || fail "$message"
        sleep 0.1
    done
}
# Not a pipe into grep -q: under pipefail, the writer's SIGPIPE after an early match would count
# as a failure.
screen_has() { grep -qE -- "$1" <<<"$(screen_text)"; }
wait_for_text() { wait_until "the screen never showed '$1'" screen_has "$1"; }

# Seconds played, from the screen's "m:ss / m:ss" figure.
played_seconds() {
    local clock
    clock=$(screen_text | grep -oE '[0-9]+:[0-9]{2} / ' | head -n1)
    [ -n "$clock" ] || { echo -1; return; }
    clock=${clock% / }
    echo $((10#${clock%%:*} * 60 + 10#${clock##*:}))
}
played_at_least() { (($(played_seconds) >= $1)); }

# Waits for yolka-play to end; sets exit_status.
exited() { [ -e "$work/status" ]; }
wait_for_exit() {
    wait_until "yolka-play did not end" exited
    exit_status=$(cat "$work/status")
}

# After yolka-play ended: the terminal is as it found it (modes, main screen, cursor shown,
# keypad mode off).
check_terminal_restored() {
    wait_until "the pane's shell did not finish" test -e "$work/stty.after"
    # The first line holds the size, which a test may have changed.
    diff <(tail -n +2 "$work/stty.before") <(tail -n +2 "$work/stty.after") >&2 ||
        fail "the terminal's modes were not restored"
    local flags
    flags=$(tmux -S "$socket" display -p '#{alternate_on} #{cursor_flag} #{keypad_flag}')
    [ "$flags" = "0 1 0" ] ||
        fail "the terminal was left with alternate screen, cursor, keypad = $flags (want 0 1 0)"
}
