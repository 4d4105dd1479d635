#!/usr/bin/env bash
# Whole-render comparison: renders each song for 120 s with yolka-render, xmp and openmpt123,
# the three back to back for every song and round (so they share the machine's state), and
# prints each one's CPU time (user + system, median of the rounds) and yolka's ratios.
#
#   bench/render_compare.sh [--rounds N] [--seconds S] [--against OTHER-yolka-render] [SONG.xm ...]
#
# --against times another yolka-render (say, one built from an older commit) in the same rounds
# and prints this one's CPU time over it.
#
# Songs default to the real songs of tests/data (XM, MOD, S3M, IT) and ours of bench/songs (a
# dense IT song whose new-note actions fill every background channel: make_dense_it writes it). yolka-render comes from
# build/bin (build it first: scripts/build.sh build). The peers are the Debian packages xmp and openmpt123, run as
# black boxes.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=3
seconds=120
songs=()
against=
while (($#)); do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --against) against=$2; shift 2 ;;
        *) songs+=("$1"); shift ;;
    esac
done
source "$root/bench/whole_process.sh"
songs_and_render
command -v xmp >/dev/null && command -v openmpt123 >/dev/null || scripts/setup.sh xmp openmpt123

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wav_seconds() {
    # data bytes / (44100 * 4), from the header's data chunk size
    python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], 'rb') as f:
    data = f.read()
pos = 12
while pos + 8 <= len(data):
    tag, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    if tag == b'data':
        rate = struct.unpack('<I', data[24:28])[0]
        print(f"{min(size, len(data) - pos - 8) / (rate * 4):.1f}")
        break
    pos += 8 + size + (size & 1)
PY
}

printf '%-14s %8s %8s %8s %9s %9s   %s\n' song yolka xmp openmpt y/xmp y/openmpt "lengths (s)"
ratios=()
before_ratios=()
for song in "${songs[@]}"; do
    y=() x=() o=() b=()
    for ((r = 0; r < rounds; r++)); do
        y+=("$(cpu_time "$render" "$song" "$work/y.wav" --seconds "$seconds")")
        if [ -n "$against" ]; then
            b+=("$(cpu_time "$against" "$song" "$work/b.wav" --seconds "$seconds")")
        fi
        x+=("$(cpu_time xmp -q -f 44100 -i linear -l -t "$seconds" -o "$work/x.wav" "$song")")
        o+=("$(cpu_time openmpt123 -q --batch --samplerate 44100 --no-float --filter 2 \
            --repeat -1 --end-time "$seconds" --force -o "$work/o.wav" "$song")")
    done
    ym=$(printf '%s\n' "${y[@]}" | median)
    xm=$(printf '%s\n' "${x[@]}" | median)
    om=$(printf '%s\n' "${o[@]}" | median)
    rx=$(awk -v a="$ym" -v b="$xm" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
    ro=$(awk -v a="$ym" -v b="$om" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
    ratios+=("$rx")
    printf '%-14s %8s %8s %8s %9s %9s   %s/%s/%s\n' "$(basename "$song")" "$ym" "$xm" "$om" "$rx" "$ro" \
        "$(wav_seconds "$work/y.wav")" "$(wav_seconds "$work/x.wav")" "$(wav_seconds "$work/o.wav")"
    if [ -n "$against" ]; then
        bm=$(printf '%s\n' "${b[@]}" | median)
        before_ratios+=("$(awk -v a="$ym" -v b="$bm" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
        cmp -s "$work/y.wav" "$work/b.wav" && same=identical || same=DIFFERENT
        printf '%-14s %8s   against %s: %s, output %s\n' "" "" "$against" "$bm" "$same"
    fi
done
med=$(printf '%s\n' "${ratios[@]}" | median)
max=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
echo "yolka/xmp CPU time: median $med, highest $max (targets: median <= 0.5, none above 0.8)"
if [ -n "$against" ]; then
    echo "yolka/against CPU time: median $(printf '%s\n' "${before_ratios[@]}" | median)," \
        "highest $(printf '%s\n' "${before_ratios[@]}" | sort -g | tail -1)"
fi
awk -v m="$med" -v h="$max" 'BEGIN { exit !(m <= 0.5 && h <= 0.8) }' && echo "targets met" || echo "targets missed"
