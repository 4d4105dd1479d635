#!/usr/bin/env bash
# Installs the library into a temporary prefix, checks what was installed, builds the examples
# against it through find_package and through pkg-config, and runs them: each must render the
# song exactly as yolka-render does.
#   installed_examples.sh BUILD_DIR SOURCE_DIR SONG VERSION
set -euo pipefail
build=$1 source=$2 song=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component yolka >/dev/null
cmake --install "$build" --prefix "$prefix" --component yolka-dev >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libyolka.so.1' | head -1)")
[ -n "$libdir" ] || fail "no libyolka.so.1 installed"
for f in "$prefix/include/yolka/yolka.h" "$libdir/libyolka.a" "$libdir/libyolka.so" \
    "$libdir/pkgconfig/yolka.pc" "$libdir/cmake/Yolka/YolkaConfig.cmake" \
    "$libdir/cmake/Yolka/YolkaConfigVersion.cmake"; do
    [ -e "$f" ] || fail "missing $f"
done
soname=$(objdump -p "$libdir/libyolka.so.1" | awk '/SONAME/ { print $2 }')
[ "$soname" = libyolka.so.1 ] || fail "SONAME is '$soname'"
others=$(nm -D --defined-only "$libdir/libyolka.so.1" | awk '{ print $3 }' | grep -v '^yolka_' || true)
[ -z "$others" ] || fail "exported besides yolka_*: $others"

# The reference: yolka-render's WAV of the song.
"$build/bin/yolka-render" "$song" "$work/expected.wav"

check_wav() {  # NAME WAV
    cmp -s "$2" "$work/expected.wav" || fail "$1 renders differently from yolka-render"
}

# CMake package.
cmake -S "$source/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/render_wav" "$song" "$work/shared.wav" >/dev/null
check_wav "render_wav (find_package, shared)" "$work/shared.wav"
"$work/cmake/render_wav_static" "$song" "$work/static.wav" >/dev/null
check_wav "render_wav (find_package, static)" "$work/static.wav"
ldd "$work/cmake/render_wav" >"$work/ldd.txt"
grep -q "$libdir/libyolka.so.1" "$work/ldd.txt" || fail "render_wav not on the installed library"

# pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion yolka)" = "$version" ] || fail "pkg-config version"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$source/examples/render_wav.c" -o "$work/render_wav_pc" \
    $(pkg-config --cflags --libs yolka) -Wl,-rpath,"$libdir"
"$work/render_wav_pc" "$song" "$work/pc.wav" >/dev/null
check_wav "render_wav (pkg-config)" "$work/pc.wav"

# The SDL player, on SDL's disk driver: what its callback pulled is the start of the song.
source "$(dirname "$0")/../common/sound_frames.sh"
if [ -x "$work/cmake/sdl_player" ]; then
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sdl.raw" "$work/cmake/sdl_player" "$song" 1
    bytes=$(stat -c %s "$work/sdl.raw")
    head -c $((bytes + 44)) "$work/expected.wav" | tail -c +45 >"$work/expected.raw"
    played=$(sound_begins "$work/sdl.raw" "$work/expected.raw") ||
        fail "the SDL player's output differs from the song's start"
    [ "$played" -ge 11025 ] || fail "the SDL player played $played frames of the song"
else
    fail "sdl_player was not built (SDL2 missing?)"
fi
echo "installed library: headers, libraries, yolka.pc and the CMake package work"
