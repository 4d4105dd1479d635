#!/usr/bin/env bash
# Space pauses: the time stands still and the device plays silence; space again resumes where
# the song stopped. The capture is the song's render with one stretch of silence put in.
source "$(dirname "$0")/common.sh"
start_play "$songs/heroes05.xm"
wait_for_text 'Analog wastelands'
wait_until "the time played never reached 2 s" played_at_least 2
keys Space
wait_for_text 'PAUSED'
held=$(played_seconds)
sleep 1.5  # a paused song must show no progress over this time, however busy the machine
[ "$(played_seconds)" = "$held" ] || fail "the time went on while paused"
keys Space
not_paused() { ! screen_has 'PAUSED'; }
wait_until "space did not resume" not_paused
wait_until "the time did not go on after resuming" played_at_least $((held + 2))
keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
"$bin/capture_check" gap "$work/played.raw" "$songs/heroes05.xm" 44100 1000 ||
    fail "the capture is not the song with one pause in it"
pass "space pauses the sound and resumes it in place"
