#!/usr/bin/env bash
# Builds the greeting for the browser with Debian's emscripten: scripts/build-web-card.sh [DIR]
# (default build-web). Allegro 4.4 comes from Debian's source package, built once for WebAssembly
# into DIR/allegro (web/allegro says how); later runs reuse it while its inputs stay the same.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-web}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
jobs=$(nproc)
# The machine's node may not be Debian's: emscripten's optimiser needs Debian's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Allegro 4.4 for WebAssembly, keyed by our build files and the compiler.
allegro=$dir/allegro
allegro_key=$( (cat web/allegro/*; emcc --version | head -n1) | sha256sum | cut -c1-16)
if [ "$(cat "$allegro/prefix/key" 2>/dev/null)" != "$allegro_key" ]; then
    echo "Building Allegro 4 for WebAssembly in $allegro"
    rm -rf "$allegro"
    src=$(scripts/allegro-source.sh "$allegro")
    emcmake cmake -S web/allegro -B "$allegro/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DALLEGRO_SOURCE="$src" -DCMAKE_INSTALL_PREFIX="$allegro/prefix" "${launcher[@]}" \
        >"$allegro/configure.log" 2>&1 || {
        cat "$allegro/configure.log" >&2
        exit 1
    }
    cmake --build "$allegro/build" -j "$jobs" >"$allegro/build.log" 2>&1 || {
        tail -n 40 "$allegro/build.log" >&2
        exit 1
    }
    cmake --install "$allegro/build" >/dev/null
    echo "$allegro_key" >"$allegro/prefix/key"
fi
