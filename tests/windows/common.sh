# Shared by the checks of the Windows build under Wine: sourced, with the Windows build's bin
# folder and the Linux build's bin folder as the two arguments. Each check runs on a virtual
# display of its own, in a Wine prefix kept in the Windows build tree.
set -euo pipefail

win_bin=$(cd "${1:?folder of the Windows build}" && pwd)
linux_bin=$(cd "${2:?folder of the Linux build}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../common/virtual_display.sh"
work=$(mktemp -d)
[ -z "${KEEP_WORK:-}" ] || echo "work folder: $work"
display_pid=""
pulse_pid=""
program_pid=""

export WINEPREFIX=${YOLKA_WINEPREFIX:-$(dirname "$win_bin")/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
# No sound server unless a check starts one: a private, empty runtime folder.
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
unset PULSE_SERVER

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

cleanup() {
    if declare -F cleanup_more >/dev/null; then cleanup_more || true; fi
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
    # Gone before the next check starts Wine on the same prefix.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; fi
    if [ -n "$display_pid" ]; then
        kill "$display_pid" 2>/dev/null || true
        wait "$display_pid" 2>/dev/null || true
    fi
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# The prefix is made once (about half a minute) and kept. DirectDraw draws through Wine's GDI
# renderer: on a virtual display its OpenGL one runs in software and took a whole core at 50
# frames a second (about a tenth of one with GDI), which starved Wine's sound thread.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
fi
if ! grep -qs '"renderer"="gdi"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >/dev/null 2>&1
    wineserver -w
fi

# A folder to run a program in, holding copies of the named files from the Windows build.
run_dir() {
    local dir="$work/$1"
    shift
    mkdir -p "$dir"
    local f
    for f in "$@"; do cp -r "$win_bin/$f" "$dir/"; done
    echo "$dir"
}

start_display() {
    start_virtual_display
}

# A PulseAudio server with one null sink, "yolka", whose monitor records what was played.
start_sound_server() {
    HOME=$work/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disallow-exit --high-priority=yes --log-target=file:"$work/pulse.log" \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=yolka rate=44100 channels=2 format=s16le" &
    pulse_pid=$!
    local i
    for i in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "PulseAudio did not start: $(cat "$work/pulse.log")"
}

# Starts a Windows program in a folder, in the background; its output goes to $work/NAME.out.
# With YOLKA_WINE_NICE set, at that nice value (where allowed).
start_program() {
    local dir=$1 exe=$2
    shift 2
    local nice=()
    [ -z "${YOLKA_WINE_NICE:-}" ] || nice=(nice -n "$YOLKA_WINE_NICE")
    (cd "$dir" && exec "${nice[@]}" wine "$exe" "$@") >"$work/${exe%.exe}.out" 2>&1 &
    program_pid=$!
}

# A window named NAME of width x height, or of any other size with SIZE given as !WxH; polled
# (xdotool's --sync can die on Wine's short-lived helper windows).
find_window() {
    local name=$1 size=$2 i id found
    for i in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null); do
            found=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
            case $size in
                !*) [ -n "$found" ] && [ "$found" != "${size#!}" ] || continue ;;
                *) [ "$found" = "$size" ] || continue ;;
            esac
            echo "$id"
            return 0
        done
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Rows 200 to 540 of a picture of the window (lines, wish, arrow bars, panel), one pixel a line,
# at the window's 16-bit depth. The snow starts at the top and falls a pixel a frame: for the
# first three seconds it stays above this band.
band() {
    convert "$1" -crop 640x341+0+200 +repage -depth 8 rgb:- |
        od -An -v -tu1 -w3 | awk '{ printf "%d %d %d\n", int($1 / 8), int($2 / 4), int($3 / 8) }' >"$2"
}

# The greeting's window, once it is shown.
wait_for_window() {
    find_window yolka 640x570 || fail "no 640x570 window appeared ($(tail -n 5 "$work/yolka.out"))"
}

# Holds a key long enough for two polls of Allegro's key state, on a focused window.
hold_key() {
    local window=$1 key=$2
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool keydown "$key"
    sleep 0.2
    xdotool keyup "$key"
}

# Waits for the background program to end and sets exit_code (fails after 30 s).
wait_for_exit() {
    await_exit "$program_pid" "the program"
    program_pid=""
}
