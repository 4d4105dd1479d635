#!/usr/bin/env bash
# How much CPU the greeting and the X server use while the greeting runs untouched: starts it on
# a virtual display of its own, lets it settle, then measures both processes over a span of
# wall-clock time (10 s unless given) from their /proc CPU counters. Figures are percent of one
# core. The sound goes to SDL's dummy driver, which paces the player as a real device does.
# The display has 24-bit colour, as desktops do; XVFB_DEPTH=16 gives one that needs no colour
# conversion of the greeting's 16-bit frames. Started by root, the greeting runs as root (its
# mixer thread then gets real-time priority) unless RUN_AS names a user or uid to run it as, as a
# desktop user would. Each thread's share follows, in the order the threads were started.
#
#   bench/idle_cpu.sh [folder of yolka and its data, default build/bin] [seconds, default 10]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
seconds=${2:-10}
for f in yolka summer.xm demo2.dat ReadMe.txt; do
    [ -e "$bin/$f" ] || { echo "$bin/$f is missing; build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
yolka_pid=""
cleanup() {
    if [ -n "$yolka_pid" ] && kill -0 "$yolka_pid" 2>/dev/null; then
        kill "$yolka_pid"
        wait "$yolka_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 "800x640x${XVFB_DEPTH:-24}" -nolisten tcp 5>"$work/displayfd" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/displayfd" ] && break
    sleep 0.1
done
[ -s "$work/displayfd" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/displayfd")"

as_user=()
if [ -n "${RUN_AS:-}" ]; then
    uid=$(id -u "$RUN_AS") && gid=$(id -g "$RUN_AS") || exit 1
    as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
fi
(cd "$bin" && SDL_AUDIODRIVER=dummy exec "${as_user[@]}" ./yolka) >"$work/yolka.out" 2>&1 &
yolka_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^yolka$' | head -n1) || true
[ -n "$window" ] || { echo "no window appeared: $(cat "$work/yolka.out")" >&2; exit 1; }
# The pointer stays off the window, so nothing but the timer drives the greeting.
xdotool mousemove 790 630
sleep 2

# User plus system time of a process, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}
thread_ticks() {
    for task in /proc/"$1"/task/*; do
        echo "${task##*/} $(awk '{ print $14 + $15 }' "$task/stat")"
    done | sort -n
}
hz=$(getconf CLK_TCK)
y0=$(cpu_ticks "$yolka_pid")
x0=$(cpu_ticks "$xvfb_pid")
thread_ticks "$yolka_pid" >"$work/threads0"
t0=$(date +%s.%N)
sleep "$seconds"
y1=$(cpu_ticks "$yolka_pid")
x1=$(cpu_ticks "$xvfb_pid")
thread_ticks "$yolka_pid" >"$work/threads1"
t1=$(date +%s.%N)

awk -v y="$((y1 - y0))" -v x="$((x1 - x0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
    span = t1 - t0
    printf "over %.1f s untouched: yolka %.1f %% of one core, X server %.1f %%\n",
           span, 100 * y / hz / span, 100 * x / hz / span
}'
join "$work/threads0" "$work/threads1" | awk -v hz="$hz" -v t0="$t0" -v t1="$t1" '{
    line = line sprintf("%s%.1f %%", NR > 1 ? ", " : "", 100 * ($3 - $2) / hz / (t1 - t0))
} END { print "  by thread: " line }'
