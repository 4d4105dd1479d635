# Sourced by the whole-process benchmarks (with `root` set to the project's folder and `songs` to
# the songs named): their songs and renderer, CPU seconds of one command, and a median.

# The test songs and bench/songs when none were named; yolka-render, which must have been built.
songs_and_render() {
    if ((${#songs[@]} == 0)); then
        shopt -s nullglob
        songs=("$root"/tests/data/*.{xm,mod,s3m,it} "$root"/bench/songs/*.it)
    fi
    ((${#songs[@]})) || { echo "no songs to render" >&2; exit 1; }
    render=$root/build/bin/yolka-render
    [ -x "$render" ] || { echo "missing $render: run scripts/build.sh build" >&2; exit 1; }
}

# CPU seconds (user + system) of one command, its output thrown away.
cpu_time() {
    local TIMEFORMAT='%3U %3S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "failed: $*" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' <<<"$t"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
