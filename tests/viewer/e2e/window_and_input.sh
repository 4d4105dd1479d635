#!/usr/bin/env bash
# The greeting under a virtual display: its window is 640 x 570; Page Down, Down, Home, End, the
# wheel and the left button on the arrow bars scroll the panel (rows 236-244 and 531-539 do, 245
# and 530 do not; at 5 lines a second, the first step at once); Escape ends it with exit code 0.
source "$(dirname "$0")/common.sh"
need_data summer.xm demo2.dat
probe="$bin/panel_probe"
[ -x "$probe" ] || skip "panel_probe is not built"
command -v xwd >/dev/null || skip "xwd is not installed"
command -v convert >/dev/null || skip "ImageMagick is not installed"
export SDL_AUDIODRIVER=dummy

dir=$(run_dir input summer.xm demo2.dat)
# Line i: i spaces, then double vertical bars (Windows-1251 0xBA stays 0xBA: CP866's ║), so the
# probe can tell the first line shown by its column and its position by its top row.
for i in $(seq 0 29); do
    printf '%*s\xba\xba\xba\r\n' "$i" ''
done >"$dir/ReadMe.txt"

start_display
(cd "$dir" && exec "$bin/yolka") >"$work/yolka.out" 2>&1 &
yolka_pid=$!
window=$(wait_for_window)

geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "640x570" ] || fail "window is $geometry, not 640x570"
pass "window 640x570"

xdotool mousemove --window "$window" 630 100
panel() {
    sleep 0.3  # several frames
    screenshot "$window" "$work/shot.ppm"
    "$probe" "$work/shot.ppm"
}
state=$(panel)
case $state in
    "size=640x570 first=0 top="*) ;;
    *) fail "at start the panel shows: $state" ;;
esac
top0=${state##*top=}
pass "panel starts at line 0 (top row $top0)"

expect_panel() {
    local what=$1 want=$2 got
    got=$(panel)
    [ "$got" = "size=640x570 $want" ] || fail "$what: panel shows '$got', expected '$want'"
    pass "$what"
}
# Keys go to the window under the pointer (there is no window manager to give focus).
key() {
    xdotool key "$@"
}
# Holds the left button for a while (0.5 s unless given) with the pointer on a row, then moves
# it off the bars.
hold_at() {
    # One xdotool run, so that starting a second one does not lengthen the hold.
    xdotool mousemove --window "$window" 630 "$1" mousedown 1 sleep "${2:-0.5}" \
        mouseup 1 mousemove --window "$window" 630 100
}

key Next
expect_panel "Page Down" "first=10 top=$top0"
key Down
expect_panel "Down" "first=10 top=$((top0 - 1))"
key Up
expect_panel "Up" "first=10 top=$top0"

for row in 245 530; do
    hold_at "$row"
    expect_panel "button on row $row does not scroll" "first=10 top=$top0"
done
# Where the panel stands, in pixels of scrolling: 15 a line, the empty panel past every line.
pixels_scrolled() {
    local state=$1
    case $state in
        *first=none) echo $((30 * 15)) ;;
        *) local first=${state#*first=} top=${state##*top=}
           first=${first%% *}
           echo $((first * 15 + top0 - top)) ;;
    esac
}
for row in 236 244; do
    key Prior Prior Prior Prior Next Next
    expect_panel "Page Down to line 20" "first=20 top=$top0"
    hold_at "$row"
    got=$(panel)
    [ "$(pixels_scrolled "$got")" -lt $((20 * 15)) ] || fail "button on row $row did not scroll up ($got)"
    pass "button on row $row scrolls up ($got)"
    key Prior Prior Prior Prior
done
for row in 531 539; do
    expect_panel "at the top" "first=0 top=$top0"
    hold_at "$row"
    got=$(panel)
    [ "$(pixels_scrolled "$got")" -gt 0 ] || fail "button on row $row did not scroll down ($got)"
    pass "button on row $row scrolls down ($got)"
    key Prior Prior Prior Prior
done
key Next Prior Prior Prior Prior Prior
expect_panel "Page Up past the top" "first=0 top=$top0"

# The bars' rate, coarsely (the loop's own tests fix it exactly): a tenth of a line every 20 ms,
# so a second's hold moves about 5 lines and a tenth of a second's click at most one.
hold_at 535 1
got=$(panel)
moved=$(pixels_scrolled "$got")
[ "$moved" -ge $((3 * 15)) ] && [ "$moved" -le $((8 * 15)) ] ||
    fail "a second on the lower bar moved $moved pixels ($got), not 3 to 8 lines"
pass "a second on the lower bar moves $moved pixels"
key Home
expect_panel "Home" "first=0 top=$top0"
hold_at 535 0.1
got=$(panel)
moved=$(pixels_scrolled "$got")
[ "$moved" -ge 1 ] && [ "$moved" -le 15 ] ||
    fail "a 0.1 s click on the lower bar moved $moved pixels ($got), not a little up to one line"
pass "a 0.1 s click on the lower bar moves $moved pixels"

key End
expect_panel "End: the last 18 of 30 lines" "first=12 top=$top0"
key Home
expect_panel "Home" "first=0 top=$top0"
# The wheel, with the pointer over the panel: 3 lines a notch.
xdotool mousemove --window "$window" 320 400 click 5
expect_panel "one notch down" "first=3 top=$top0"
xdotool click --repeat 3 --delay 50 5
expect_panel "three notches more" "first=12 top=$top0"
xdotool click 4
expect_panel "one notch up" "first=9 top=$top0"
xdotool mousemove --window "$window" 630 100

key Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "Escape ended with exit code $exit_code ($(cat "$work/yolka.out"))"
pass "Escape ends with exit code 0"
