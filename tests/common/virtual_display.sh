# Sourced by the end-to-end scripts that need a display: starts a virtual display of their own
# (recording its process in display_pid and exporting DISPLAY), takes screenshots and waits for
# the program under test to end. Needs $work and fail from the caller.
start_virtual_display() {
    local fifo="$work/displayfd"
    : >"$fifo"
    Xvfb -displayfd 5 -screen 0 800x640x24 -nolisten tcp 5>"$fifo" 2>"$work/xvfb.log" &
    display_pid=$!
    local i
    for i in $(seq 100); do
        [ -s "$fifo" ] && break
        sleep 0.1
    done
    [ -s "$fifo" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$fifo")"
}

# A screenshot of one window, in the format the output file's name gives.
screenshot() {
    xwd -silent -id "$1" | convert xwd:- "$2"
}

# Waits up to 30 s for the background process PID, a child of the calling shell, to end, and
# sets exit_code to its exit code; fails naming it as WHAT if it does not end.
await_exit() {
    local pid=$1 what=$2 i
    for i in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$what did not end"
    exit_code=0
    wait "$pid" || exit_code=$?
}
