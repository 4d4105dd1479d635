#!/usr/bin/env bash
# Run inside the clean system with the four packages installed, as their user would: the tools
# say their version and have man pages, yolka-play plays a song through SDL's disk driver exactly
# as yolka-render renders it, yolka-card makes the greeting's own data byte for byte and a card
# for Linux, Windows and the web, the C example builds against libyolka-dev through pkg-config and
# through find_package(Yolka) and renders the song as yolka-render does, and the greeting's
# launcher starts it (here without a display, so it ends with its message).
#   installed_checks.sh VERSION SONG EXAMPLES-DIR
set -euo pipefail
version=${1:?version} song=${2:?song} examples=${3:?folder of the examples}
source "$(dirname "$0")/sound_frames.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pass() { echo "ok: $*"; }

for tool in yolka-render yolka-play yolka-card; do
    said=$("$tool" --version) || fail "$tool --version failed"
    [ "$said" = "$tool $version" ] || fail "$tool --version says '$said'"
done
pass "yolka-render, yolka-play and yolka-card say they are version $version"

# section | page | its NAME line
pages=(
    "1|yolka-render|yolka-render - render XM, MOD, S3M and IT modules to audio files, or describe them"
    "1|yolka-play|yolka-play - play XM, MOD, S3M and IT modules in the terminal"
    "1|yolka-card|yolka-card - make a New Year greeting card for every platform at once"
    "6|yolka|yolka - New Year greeting with music"
)
for entry in "${pages[@]}"; do
    IFS='|' read -r section page name <<<"$entry"
    MANWIDTH=100 man "$section" "$page" >"$work/man.txt" 2>"$work/man.err" ||
        fail "man $section $page: $(cat "$work/man.err")"
    grep -qxF "       $name" "$work/man.txt" || fail "man $section $page shows: $(head -n 8 "$work/man.txt")"
done
pass "man shows the pages of yolka-render, yolka-play, yolka-card and yolka (6)"

yolka-render "$song" "$work/expected.wav" || fail "yolka-render could not render $song"
yolka-render "$song" "$work/two.wav" --seconds 2 || fail "yolka-render --seconds 2 failed"
# The other formats come through libsndfile, which the package brings in.
yolka-render "$song" "$work/two.flac" --seconds 2 && [ "$(head -c 4 "$work/two.flac")" = fLaC ] ||
    fail "yolka-render did not write a FLAC file"
pass "yolka-render writes WAV and FLAC"

# Two seconds of the song, and then only the device's silence.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/played.raw" \
    timeout 60 yolka-play -n -t 2 "$song" </dev/null 2>"$work/play.err" ||
    fail "yolka-play ended with $?: $(cat "$work/play.err")"
tail -c +45 "$work/two.wav" >"$work/two.raw"
frames=$(sound_begins "$work/two.raw" "$work/played.raw") ||
    fail "what yolka-play played does not begin with the song's first two seconds"
[ "$frames" -gt 80000 ] || fail "the song's first two seconds are $frames frames"
after=$(sound_frames "$work/played.raw" | tail -n +"$((frames + 1))" | grep -cv '^00000000$' || true)
[ "$after" = 0 ] || fail "yolka-play played $after more frames of sound after two seconds"
pass "yolka-play -n -t 2 played the song's first two seconds to SDL's disk driver"

# From the fonts of Debian's packages, as the build makes it from the same.
: >"$work/empty.ini"
yolka-card "$work/empty.ini" -o "$work/builtin" >"$work/card.out" 2>&1 ||
    fail "yolka-card made no built-in card: $(cat "$work/card.out")"
for f in demo2.dat ReadMe.txt summer.xm; do
    cmp -s "$work/builtin/$f" "/usr/share/yolka/$f" || fail "yolka-card's built-in $f is not the greeting's"
done
cp -r "$examples/cards" "$work/cards"
yolka-card "$work/cards/english.ini" -o "$work/english" >"$work/card.out" 2>&1 ||
    fail "yolka-card made no card of english.ini: $(cat "$work/card.out")"
for f in demo2.dat ReadMe.txt summer.xm yolka-card-windows-x64.zip yolka-card.html; do
    [ -s "$work/english/$f" ] || fail "the card has no $f: $(cat "$work/card.out")"
done
cmp -s "$work/english/demo2.dat" /usr/share/yolka/demo2.dat && fail "the card's pictures are the greeting's"
[ "$(head -c 2 "$work/english/yolka-card-windows-x64.zip")" = PK ] || fail "the Windows card is no zip"
grep -q 'data-yolka-file="demo2.dat"' "$work/english/yolka-card.html" || fail "the web card holds no data"
pass "yolka-card makes the greeting's own data byte for byte, and a card for Linux, Windows and the web"

check_wav() {  # WHAT WAV
    cmp -s "$2" "$work/expected.wav" || fail "$1 renders the song differently from yolka-render"
}
cp -r "$examples" "$work/examples"
[ "$(pkg-config --modversion yolka)" = "$version" ] || fail "pkg-config gives version $(pkg-config --modversion yolka)"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$work/examples/render_wav.c" -o "$work/render_wav_pc" \
    $(pkg-config --cflags --libs yolka) || fail "the example does not build with pkg-config"
"$work/render_wav_pc" "$song" "$work/pc.wav" >/dev/null
check_wav "render_wav (pkg-config)" "$work/pc.wav"
cmake -S "$work/examples" -B "$work/cmake" -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 ||
    fail "the examples do not build with find_package(Yolka): $(tail -n 20 "$work/cmake.log")"
"$work/cmake/render_wav" "$song" "$work/shared.wav" >/dev/null
check_wav "render_wav (find_package, shared)" "$work/shared.wav"
"$work/cmake/render_wav_static" "$song" "$work/static.wav" >/dev/null
check_wav "render_wav (find_package, static)" "$work/static.wav"
for program in "$work/render_wav_pc" "$work/cmake/render_wav"; do
    libraries=$(ldd "$program")
    grep -Eq ' => (/usr)?/lib/[^/]*/libyolka\.so\.1 ' <<<"$libraries" ||
        fail "$(basename "$program") does not load the packaged library: $libraries"
done
pass "the C example builds with pkg-config and find_package(Yolka), and renders as yolka-render"

libraries=$(ldd /usr/libexec/yolka/yolka)
! grep 'not found' <<<"$libraries" || fail "the greeting misses libraries"
code=0
# /usr/games is on users' PATH, not on root's.
(cd / && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 60 /usr/games/yolka) >"$work/yolka.out" 2>&1 ||
    code=$?
[ "$code" = 255 ] && grep -q "Cannot set any graphic mode!" "$work/yolka.out" ||
    fail "the greeting without a display ended with $code: $(cat "$work/yolka.out")"
pass "the greeting's launcher starts it: without a display it ends with its message and 255"
