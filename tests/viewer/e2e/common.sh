# Shared by the greeting's end-to-end scripts: sourced, with the folder of the built programs
# and data as the first argument. Every script exits 77 (skipped) when something it needs is
# missing, so the suite stays meaningful on a machine that cannot run it.
set -euo pipefail

bin=$(cd "${1:?folder of yolka and its data}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../common/virtual_display.sh"
work=$(mktemp -d)
display_pid=""
yolka_pid=""
# In sanitizer builds: what system libraries keep until the process ends is not our leak.
# The list of suppressions used stays off standard error, which some scripts check is empty.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

cleanup() {
    if [ -n "$yolka_pid" ] && kill -0 "$yolka_pid" 2>/dev/null; then kill "$yolka_pid"; fi
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

[ -x "$bin/yolka" ] || skip "yolka is not built"

need_data() {
    local f
    for f in "$@"; do [ -e "$bin/$f" ] || skip "$f is not built"; done
}

# A folder to run the greeting in, holding copies of the named files from bin.
run_dir() {
    local dir="$work/$1"
    shift
    mkdir -p "$dir"
    local f
    for f in "$@"; do cp "$bin/$f" "$dir/"; done
    echo "$dir"
}

# Starts a virtual display of our own and exports DISPLAY.
start_display() {
    command -v Xvfb >/dev/null || skip "Xvfb is not installed"
    command -v xdotool >/dev/null || skip "xdotool is not installed"
    start_virtual_display
}

# The greeting's window id, once it is mapped (fails after 30 s).
wait_for_window() {
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name '^yolka$' 2>/dev/null | head -n1) ||
        fail "no window appeared"
    [ -n "$id" ] || fail "no window appeared"
    echo "$id"
}

# Waits for the background greeting to end and sets exit_code (fails after 30 s). Must run in
# the script's own shell, whose child the greeting is.
wait_for_exit() {
    await_exit "$yolka_pid" "the greeting"
    yolka_pid=""
}
