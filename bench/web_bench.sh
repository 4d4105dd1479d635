#!/usr/bin/env bash
# The web build's figures:
#  - CPU time (user + system, whole processes) of a long render under Node, examples/web/render.mjs
#    on the module, against the native yolka-render: the two back to back for every song and round,
#    and their ratio taken pair by pair, so that a machine whose speed drifts still compares them
#    fairly (medians of the rounds);
#  - the sizes of yolka.wasm (as it is and gzipped), yolka.mjs and the npm package;
#  - the audio thread's cost in headless chromium (bench/web_audio_thread.mjs).
#
#   bench/web_bench.sh [--rounds N] [--seconds S] [SONG.xm ...]
#
# Songs default to the real songs of tests/data (XM, MOD, S3M, IT), S to 1200 (20 minutes, the
# songs playing on through their loops). Build first: scripts/build.sh build and
# scripts/build-web.sh. Targets: Node's CPU time at most 2.5 times the native one; yolka.wasm at
# most 150 KB with every format; the package 200 KB.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

rounds=5
seconds=1200
songs=()
while (($#)); do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *) songs+=("$1"); shift ;;
    esac
done
source "$root/bench/whole_process.sh"
songs_and_render
web=$root/build-web
[ -f "$web/npm/yolka.mjs" ] || { echo "missing $web/npm: run scripts/build-web.sh" >&2; exit 1; }

# render.mjs as a program that installed the package runs it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/node_modules"
ln -s "$web/npm" "$work/node_modules/yolka"
cp examples/web/render.mjs "$work/"

echo "CPU time of ${seconds} s renders (s, median of $rounds rounds)"
printf '%-14s %8s %8s %7s\n' song native node ratio
ratios=()
for song in "${songs[@]}"; do
    n=() j=() pairs=()
    for ((r = 0; r < rounds; r++)); do
        n+=("$(cpu_time "$render" "$song" - --seconds "$seconds")")
        j+=("$(cpu_time node "$work/render.mjs" "$song" - --seconds "$seconds")")
        pairs+=("$(awk -v a="${j[-1]}" -v b="${n[-1]}" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
    done
    nm=$(printf '%s\n' "${n[@]}" | median)
    jm=$(printf '%s\n' "${j[@]}" | median)
    ratio=$(printf '%s\n' "${pairs[@]}" | median)
    ratios+=("$ratio")
    printf '%-14s %8s %8s %7s\n' "$(basename "$song")" "$nm" "$jm" "$ratio"
done
med=$(printf '%s\n' "${ratios[@]}" | median)
max=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
echo "node/native CPU time: median $med, highest $max (target: at most 2.5)"

wasm=$(stat -c %s "$web/yolka.wasm")
wasm_gz=$(gzip -9c "$web/yolka.wasm" | wc -c)
module=$(stat -c %s "$web/yolka.mjs")
read -r packed unpacked < <(cd "$web/npm" && npm pack --dry-run --json 2>/dev/null |
    node -e 'const [p] = JSON.parse(require("fs").readFileSync(0, "utf8")); console.log(p.size, p.unpackedSize)')
kb() { awk -v b="$1" 'BEGIN { printf "%.1f KB", b / 1024 }'; }
echo "yolka.wasm $(kb "$wasm"), gzipped $(kb "$wasm_gz") (target: 150 KB with every format); yolka.mjs $(kb "$module")"
echo "npm package $(kb "$unpacked") unpacked, $(kb "$packed") packed (target: 200 KB)"

node bench/web_audio_thread.mjs
