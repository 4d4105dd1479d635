#!/usr/bin/env bash
# The screen shows the song and follows it: title, file, tracker, channels, a time played that
# advances; Right/Left seek, Down moves to the next order, n/p change songs, the layout follows
# a resize, and q ends with exit 0 and the terminal as it was.
source "$(dirname "$0")/common.sh"
make_fixtures
start_play "$songs/heroes05.xm" "$work/wide32.xm"

wait_for_text 'Analog wastelands'
for line in 'File +.*/heroes05\.xm' 'Tracker +FastTracker v2\.00 \(XM\) +Channels 8 ' 'song 1/2$' \
    'Order [0-9]+/63 +Pattern [0-9]+ +Row [0-9]+ +Speed [0-9]+ +BPM [0-9]+'; do
    screen_has "$line" || fail "the screen lacks '$line'"
done
wait_until "the time played never reached 1 s" played_at_least 1
start=$(played_seconds)
wait_until "the time played did not advance" played_at_least $((start + 2))
pass "title, file, tracker, channels and an advancing time"

# Paused, so that only the keys move the song: each seek moves the time shown by exactly 5 s.
keys Space
wait_for_text PAUSED
before=$(played_seconds)
keys Right
wait_until "Right did not move 5 s on" played_at_least $((before + 5))
[ "$(played_seconds)" = $((before + 5)) ] || fail "Right moved from $before s to $(played_seconds) s"
keys Left
back_to_start() { [ "$(played_seconds)" = "$before" ]; }
wait_until "Left did not go back 5 s" back_to_start
pass "Right and Left seek 5 s ($before s -> $((before + 5)) s -> $before s)"

order_now() { screen_text | sed -nE 's/.*Order ([0-9]+)\/.*/\1/p' | head -n1; }
order=$(order_now)
keys Down
next_order() { (($(order_now) == order + 1)); }
wait_until "Down did not move from order $order to the next" next_order
screen_has 'Row 0 ' || fail "Down did not start the order at its first row"
keys Up
back_to_order() { [ "$(order_now)" = "$order" ]; }
wait_until "Up did not move back to order $order" back_to_order
screen_has 'Row 0 ' || fail "Up did not start the order at its first row"
keys Space
not_paused() { ! screen_has PAUSED; }
wait_until "space did not resume" not_paused
pass "Down and Up move to the next and previous order"

# Channel 10 does not exist in this 8-channel song: 0 changes nothing.
keys 2 0 +
wait_for_text 'Volume 110%  Muted 2$'
keys 2 - -
wait_for_text 'Volume 90%$'
pass "+/- change the volume, 2 mutes and unmutes channel 2"

keys n
wait_for_text 'Thirty-two tracks'
screen_has 'song 2/2$' || fail "the second song is not counted as 2/2"
screen_has 'Channels 32 ' || fail "the 32-channel song does not show its channels"
screen_has 'Volume 90%$' || fail "the volume did not carry over to the next song, or a mute did"
keys 0
wait_for_text 'Volume 90%  Muted 10$'
keys p
wait_for_text 'Analog wastelands'
pass "n and p change songs"

tmux -S "$socket" resize-window -x 60 -y 20
wait_until "the screen did not follow the resize" screen_has '^Analog wastelands +song 1/2$'
wide=$(screen_text | awk 'length > 60' | wc -l)
((wide == 0)) || fail "lines wider than the resized pane"
pass "the layout follows a resize"

keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
check_terminal_restored
pass "q ends with exit 0 and the terminal restored"
