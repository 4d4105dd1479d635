#!/usr/bin/env bash
# Right seeks exactly: what the device played is the song's render up to some frame, then the
# render from 5 s later (within a millisecond) on, without a gap.
source "$(dirname "$0")/common.sh"
start_play "$songs/heroes02.xm"
wait_for_text 'Caeros'
wait_until "the time played never reached 2 s" played_at_least 2
before=$(played_seconds)
keys Right
wait_until "Right did not move 5 s on" played_at_least $((before + 5))
wait_until "the song did not go on after the seek" played_at_least $((before + 7))
keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
"$bin/capture_check" jump "$work/played.raw" "$songs/heroes02.xm" 44100 5000 ||
    fail "the capture does not jump 5 s along the render"
pass "Right jumps 5 s along the song, sample for sample"
