#!/usr/bin/env bash
# Sets up the machine, builds, and starts the greeting from build/bin, where its files are.
# Without a display it runs the greeting for a few seconds on a virtual one instead, with the
# sound going to a file, and keeps a screenshot (PNG) and the sound it played (WAV) in build/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
build=$(pwd)/build
cd "$build/bin"

if [ -n "${DISPLAY:-}" ]; then
    exec ./yolka
fi

echo "No display: running the greeting for a few seconds on a virtual display."
screenshot="$build/yolka-screenshot.png"
audio="$build/yolka-audio.wav"
raw="$build/yolka-audio.raw"
displayfd=$(mktemp)
xvfb_pid=""
yolka_pid=""
cleanup() {
    if [ -n "$yolka_pid" ] && kill -0 "$yolka_pid" 2>/dev/null; then kill "$yolka_pid"; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -f "$displayfd" "$raw"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 800x640x24 -nolisten tcp 5>"$displayfd" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$displayfd" ] && break
    sleep 0.1
done
[ -s "$displayfd" ] || { echo "The virtual display did not start." >&2; exit 1; }
export DISPLAY=":$(head -n1 "$displayfd")"

rm -f "$raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" ./yolka &
yolka_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^yolka$' | head -n1) || true
if [ -z "$window" ]; then
    wait "$yolka_pid" || true
    echo "The greeting did not open its window." >&2
    exit 1
fi
sleep 6
xwd -silent -id "$window" | convert xwd:- "$screenshot"
xdotool mousemove --window "$window" 320 100 key Escape
code=0
wait "$yolka_pid" || code=$?
yolka_pid=""
sox -q -t raw -r 44100 -e signed -b 16 -c 2 "$raw" "$audio"
echo "The greeting ended with exit code $code."
echo "Screenshot: $screenshot"
echo "Sound it played: $audio"
exit "$code"
