# Sourced by the end-to-end scripts that need a display: starts a virtual display of their own,
# records its process in display_pid and exports DISPLAY. Needs $work and fail from the caller.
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
