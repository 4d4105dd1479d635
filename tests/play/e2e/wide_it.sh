#!/usr/bin/env bash
# An IT song on 64 tracks: a meter for every track in two bands, the last track's meter standing
# on its background notes alone, the pattern view paging through the tracks with [ and ], and the
# channel cursor (< and >) with m muting tracks beyond the digits' ten.
source "$(dirname "$0")/common.sh"
make_fixtures

second_band() { screen_text | grep -nE '^33 34 35 .* (63|M) +(64|M)$' | head -n1 | cut -d: -f1; }
band_shown() { [ -n "$(second_band)" ]; }
# The bars over track 64 (column 93 of the second band), from the top.
last_meter() {
    local labels
    labels=$(second_band)
    screen_text | sed -n "$((labels - 4)),$((labels - 1))p" | cut -c94-95 | tr -d '\n'
}
last_meter_lit() { [[ "$(last_meter)" == *"##"* ]]; }
last_meter_dark() { band_shown && [[ "$(last_meter)" != *"#"* ]]; }
heading_from() { screen_has "^    $1 +$2 "; }

start_play "$work/wide64.it"
wait_for_text 'Sixty-four tracks'
wait_until "no second band of meters for tracks 33-64" band_shown
screen_has '^1  2  3  4 .* 31 32$' || fail "no first band of meters for tracks 1-32"
# Row 3 on: track 64 cut its own note; two background notes are left sounding.
wait_for_text 'Row ([4-9]|[1-9][0-9]) '
wait_until "track 64's meter stays empty under its background notes" last_meter_lit
pass "64 meters in two bands, track 64 lit by background notes ($(last_meter))"

heading_from 1 2 || fail "the pattern view does not start at track 1"
keys ']'
wait_until "] did not page to track 25" heading_from 25 26
keys ']' ']'
wait_until "the view did not stop at the last page (tracks 41-64)" heading_from 41 42
screen_has '^    41  .* 63  64$' || fail "the last page does not end at track 64"
keys '['
wait_until "[ did not page back to track 17" heading_from 17 18
pass "the pattern view pages through the 64 tracks"

keys -N 63 '>'
wait_until "the cursor on track 64 did not bring it into view" heading_from 41 42
keys m
wait_for_text 'Muted 64$'
screen_has '^    41  .* 63  +mut$' || fail "the pattern view does not show track 64 muted"
wait_until "track 64's meter stays lit under its muted background notes" last_meter_dark
keys '<' m
wait_for_text 'Muted 63 64$'
keys m
wait_for_text 'Muted 64$'
pass "the cursor reaches track 64; m mutes it, background notes too, and track 63"
keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
