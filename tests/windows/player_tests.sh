#!/usr/bin/env bash
# The player's test program under Wine, all but the test that records through SDL's disk driver
# (Linux's sound layer). Its waveOut tests run twice: without a sound device, and through a
# PulseAudio null sink, where none of them may be skipped.
source "$(dirname "$0")/common.sh"
tests=$win_bin/player_tests.exe
[ -f "$tests" ] || fail "player_tests.exe is not built"

linux_only='CorpusPlayback.WhatTheSoundSystemPlayedIsTheOfflineRender'
wine "$tests" --gtest_filter="-$linux_only" >"$work/all.out" 2>&1 ||
    fail "player tests under Wine: $(grep -A3 FAILED "$work/all.out" | head -n 40)"
grep '^\[  PASSED  \]' "$work/all.out" | sed 's/^/    /'
# Only the test that needs a sound device may have been skipped.
skipped=$(sed -n 's/^\[  SKIPPED \] \([A-Za-z]*\.[A-Za-z]*\).*/\1/p' "$work/all.out" | sort -u | tr '\n' ' ')
[ "$skipped" = "WaveOutAudioDevice.LoopsTheRingWithoutEnd " ] ||
    fail "skipped without a sound device: $skipped"
pass "player tests under Wine, without a sound device"

export PULSE_LATENCY_MSEC=200
start_sound_server
wineserver -k 2>/dev/null || true
wine "$tests" --gtest_filter='WaveOutAudioDevice.LoopsThe*:ThreadPriority.*' >"$work/sound.out" 2>&1 ||
    fail "waveOut tests with a sound device: $(grep -B3 -A3 FAILED "$work/sound.out" | head -n 40)"
grep -q '^\[  SKIPPED \]' "$work/sound.out" && fail "a waveOut test was skipped with a sound device"
grep -q '^\[  PASSED  \] 2 tests' "$work/sound.out" || fail "$(cat "$work/sound.out")"
pass "waveOut tests with a PulseAudio null sink"
