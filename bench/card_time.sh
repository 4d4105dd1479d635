#!/usr/bin/env bash
# How long yolka-card takes for a full card (data, the Windows zip from dist/ and a web page):
# the English test card, made RUNS times (default 5), each run's wall-clock time and the median.
# Without a built page (build-web/yolka.html) it makes the web card from a page of the same
# shape made here, as large as the data it carries.
#
#   bench/card_time.sh [folder of yolka-card, default build/bin] [runs, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
runs=${2:-5}
zip=$(ls "$root"/dist/yolka-*-windows-x64.zip 2>/dev/null | head -n1)
[ -x "$bin/yolka-card" ] || { echo "$bin/yolka-card is missing; build first" >&2; exit 1; }
[ -n "$zip" ] || { echo "no Windows zip in dist/; run scripts/package.sh first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$root/build-web/yolka.html
if [ ! -f "$page" ]; then
    page=$work/page.html
    for f in demo2.dat ReadMe.txt summer.xm; do
        printf '<script type="application/octet-stream" data-yolka-file="%s">%s</script>\n' \
            "$f" "$(base64 -w0 "$bin/$f")"
    done >"$page"
fi
times=()
for i in $(seq "$runs"); do
    start=$(date +%s%N)
    "$bin/yolka-card" "$root/tests/card/english.ini" -o "$work/card$i" --windows-zip "$zip" \
        --web-page "$page" >/dev/null
    times+=("$((($(date +%s%N) - start) / 1000000))")
    echo "run $i: ${times[-1]} ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "median: %d ms\n", t[int((NR + 1) / 2)] }'
