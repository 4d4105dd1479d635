#!/usr/bin/env bash
# Converting a collection to FLAC: yolka-render on N jobs (one run for all the songs) against
# openmpt123 run once per song, N processes at a time, on the same songs; then both on one job.
# Prints the wall time, songs a second and times real time of each, their ratio, and
# yolka-render's peak memory for the collection and for four times as many songs.
#
#   bench/convert_compare.sh [--jobs N] [--rounds R] [SONG ...]
#
# Songs default to the real songs of tests/data and of ../shared/corpus beside the checkout
# (YOLKA_SHARED_CORPUS names another folder). yolka-render comes from build/bin. openmpt123 is
# the Debian package, run as a black box (16-bit FLAC at 44100 Hz, as yolka-render writes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
rounds=3
songs=()
while (($#)); do
    case $1 in
        --jobs) jobs=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        *) songs+=("$1"); shift ;;
    esac
done
render=$root/build/bin/yolka-render
[ -x "$render" ] || { echo "build yolka-render first (scripts/build.sh build)" >&2; exit 1; }
command -v openmpt123 >/dev/null || scripts/setup.sh openmpt123
if ((${#songs[@]} == 0)); then
    shopt -s nullglob
    songs=(tests/data/*.{xm,mod,s3m,it} "${YOLKA_SHARED_CORPUS:-$root/../shared/corpus}"/*.xm)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The songs under names of their own (two folders may hold songs of one name).
mkdir "$work/songs"
i=0
for song in "${songs[@]}"; do
    cp "$song" "$work/songs/$(printf %03d $i)-$(basename "$song")"
    i=$((i + 1))
done
count=$i
audio=$("$render" "$work/songs" --info | python3 -c '
import json, sys
print(sum(min(json.loads(l)["duration_ms"], 1200000) for l in sys.stdin) / 1000)')

# Wall seconds and peak memory (kB) of a command: "SECONDS KB".
timed() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(f"{time.monotonic() - start:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
}
yolka_run() {
    rm -rf "$work/out"
    timed "$render" "$work/songs" -o "$work/out" --format flac --jobs "$1"
}
peer_run() {
    rm -rf "$work/peer"
    mkdir "$work/peer"
    cp "$work"/songs/* "$work/peer/"
    timed sh -c 'ls "$1"/* | xargs -P "$2" -I{} openmpt123 --quiet --render --force \
        --output-type flac --samplerate 44100 --no-float {}' sh "$work/peer" "$1"
}
# Best of the rounds, the two back to back in every round.
best() { sort -n | head -n1; }
report() {
    local n=$1 yolka_best peer_best
    yolka_best=$(for _ in $(seq "$rounds"); do yolka_run "$n"; done | best)
    peer_best=$(for _ in $(seq "$rounds"); do peer_run "$n"; done | best)
    python3 - "$n" "$count" "$audio" $yolka_best $peer_best <<'PY'
import sys
n, count, audio = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
ys, ykb, ps = float(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])
print(f"{n} job{'s' if n > 1 else ''}: {count} songs, {audio / 60:.1f} minutes of audio")
print(f"  yolka-render  {ys:7.2f} s  {count / ys:7.1f} songs/s  {audio / ys:7.0f}x real time"
      f"  (peak {ykb / 1024:.0f} MB)")
print(f"  openmpt123    {ps:7.2f} s  {count / ps:7.1f} songs/s  {audio / ps:7.0f}x real time")
print(f"  yolka-render's throughput over openmpt123's: {ps / ys:.2f}")
PY
}
report "$jobs"
report 1

# Memory against the collection's size: the same songs four times over.
for k in 1 2 3; do
    for song in "$work"/songs/[0-9]*; do cp "$song" "$work/songs/x$k-$(basename "$song")"; done
done
rm -rf "$work/out"
read -r _ kb < <(timed "$render" "$work/songs" -o "$work/out" --format flac --jobs "$jobs")
echo "yolka-render on $((count * 4)) songs, $jobs jobs: peak $((kb / 1024)) MB"
