#!/usr/bin/env bash
# The web build with Debian's emscripten: scripts/build-web.sh [DIR] (default build-web).
#   DIR/yolka.mjs, yolka.wasm, yolka.d.ts   the player library as an ES module, for pages and Node
#   DIR/npm/                                the npm package's folder (scripts/package.sh packs it)
#   DIR/yolka.html                          the greeting as one page: everything inside it
#   DIR/yolka-maker-core.mjs, .wasm         yolka-card's card generator (web/maker/maker.js says
#                                           how to call it), licenses/ its fonts' licences
#   DIR/yolka-maker.html                    the card maker as one page: type a card, take it away
# The page's data files are made by the Linux build (build/ unless YOLKA_LINUX_BUILD names another),
# since their generators run on this machine. Allegro 4.4 comes from Debian's source package,
# built once for WebAssembly into DIR/allegro (web/allegro says how); later runs reuse it while
# its inputs stay the same.
# One CMake tree through emscripten's toolchain file: the root CMakeLists.txt takes the parts in
# web/ (if(EMSCRIPTEN)), so a later run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-web}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
linux_build=${YOLKA_LINUX_BUILD:-$root/build}
jobs=$(nproc)

# emscripten's linker runs its JavaScript optimiser on node, which finds Debian's acorn only here
# when node is not Debian's own.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
[ -f "$toolchain" ] || { echo "No emscripten: scripts/setup.sh --web installs it." >&2; exit 1; }
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Allegro 4.4 for WebAssembly, keyed by our build files and the compiler.
allegro=$dir/allegro
allegro_key=$( (cat web/allegro/*; emcc --version | sed -n 1p) | sha256sum | cut -c1-16)
if [ "$(cat "$allegro/prefix/key" 2>/dev/null)" != "$allegro_key" ]; then
    echo "Building Allegro 4 for WebAssembly in $allegro"
    rm -rf "$allegro"
    src=$(scripts/allegro-source.sh "$allegro")
    cmake -S web/allegro -B "$allegro/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DALLEGRO_SOURCE="$src" -DCMAKE_INSTALL_PREFIX="$allegro/prefix" \
        "${launcher[@]}" >/dev/null
    cmake --build "$allegro/build" -j "$jobs" >"$allegro/build.log" 2>&1 || {
        tail -n 40 "$allegro/build.log" >&2
        exit 1
    }
    cmake --install "$allegro/build" >/dev/null
    echo "$allegro_key" >"$allegro/prefix/key"
fi

# FreeType and zlib for the card generator (web/maker), from Debian's sources too, keyed likewise.
libraries=$dir/libraries
libraries_key=$( (cat scripts/web-libraries.sh; emcc --version | sed -n 1p) | sha256sum | cut -c1-16)
if [ "$(cat "$libraries/prefix/key" 2>/dev/null)" != "$libraries_key" ]; then
    echo "Building FreeType and zlib for WebAssembly in $libraries"
    rm -rf "$libraries"
    scripts/web-libraries.sh "$libraries" "$toolchain" "${launcher[@]}"
    echo "$libraries_key" >"$libraries/prefix/key"
fi

# The greeting's data files and their licences, made by the Linux build.
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -G Ninja "${launcher[@]}" >/dev/null
cmake --build "$linux_build" -j "$jobs" --target demo2_dat readme_txt summer_xm >/dev/null

# The player (web/player: the library compiled to WebAssembly and the module assembled around it),
# the greeting's drawing code (viewer/web) and its page (web/card).
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        "${launcher[@]}" >/dev/null
fi
# The card maker carries the Windows greeting from dist/'s zip when there is one (scripts/package.sh
# makes it) and the page keeps to its size with it.
windows_zip=$(ls "$root"/dist/yolka-*-windows-x64.zip 2>/dev/null | head -n 1 || true)
cmake "$dir" -DYOLKA_ALLEGRO_PREFIX="$allegro/prefix" -DYOLKA_CARD_DATA="$linux_build/bin" \
    -DYOLKA_WEB_LIBRARIES="$libraries/prefix" -DYOLKA_WINDOWS_ZIP="$windows_zip" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "Web build in $dir: $(cd "$dir" && ls yolka.mjs yolka.wasm yolka.d.ts yolka.html \
    yolka-maker-core.mjs yolka-maker-core.wasm yolka-maker.html | tr '\n' ' ')"
