#!/usr/bin/env bash
# The web build with Debian's emscripten: scripts/build-web.sh [DIR] (default build-web).
#   DIR/yolka.mjs, yolka.wasm, yolka.d.ts   the player library as an ES module, for pages and Node
#   DIR/npm/                                the npm package's folder (scripts/package.sh packs it)
# One CMake tree through emscripten's toolchain file: the root CMakeLists.txt takes the parts in
# web/ (if(EMSCRIPTEN)), so a later run rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}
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

# The player: the library compiled to WebAssembly and the module assembled around it (web/player).
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        "${launcher[@]}" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
echo "Web build in $dir: $(cd "$dir" && ls yolka.mjs yolka.wasm yolka.d.ts | tr '\n' ' ')"
