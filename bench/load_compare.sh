#!/usr/bin/env bash
# Load and duration against libxmp and libopenmpt: builds bench/load/load_compare in build/ (its
# peers' packages installed first) and runs it on the songs, best of the rounds for each.
#
#   bench/load_compare.sh [--rounds N] [SONG.xm ...]
#
# Songs default to the real songs of tests/data (XM, MOD, S3M, IT) and ours of bench/songs. The figures are in-process times
# of load, duration and free; pin the run to one core (taskset -c 1 bench/load_compare.sh) to keep
# them steady.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

args=()
songs=()
while (($#)); do
    case $1 in
        --rounds) args+=(--rounds "$2"); shift 2 ;;
        *) songs+=("$1"); shift ;;
    esac
done
if ((${#songs[@]} == 0)); then
    shopt -s nullglob
    songs=("$root"/tests/data/*.{xm,mod,s3m,it} "$root"/bench/songs/*.it)
fi
((${#songs[@]})) || { echo "no songs to load" >&2; exit 1; }

scripts/setup.sh libxmp-dev libopenmpt-dev
# Configured again so that the build finds the peers it may have missed before.
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target load_compare >/dev/null
exec build/bin/load_compare "${args[@]}" "${songs[@]}"
