#!/usr/bin/env bash
# Cross-builds the greeting for 64-bit Windows with mingw-w64: scripts/build-windows.sh [DIR]
# (default build-win). The programs, the data files and the player's test program land in
# DIR/bin. Allegro 4 comes from Debian's source package, patched for Wine (windows/allegro-patches)
# and built once into DIR/allegro; later runs reuse it. The data files are made by the Linux build
# (build/ unless YOLKA_LINUX_BUILD names another), since their generators run on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${1:-build-win}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
linux_build=${YOLKA_LINUX_BUILD:-$root/build}
toolchain=$root/windows/toolchain-mingw64.cmake
jobs=$(nproc)

# Allegro 4.4.3.1, static, keyed by the patches so that a changed patch rebuilds it.
allegro=$dir/allegro
allegro_key=$(cat windows/allegro-patches/*.patch "$toolchain" | sha256sum | cut -c1-16)
if [ "$(cat "$allegro/prefix/key" 2>/dev/null)" != "$allegro_key" ]; then
    echo "Building Allegro 4 for Windows in $allegro"
    rm -rf "$allegro"
    src=$(scripts/allegro-source.sh "$allegro" windows/allegro-patches)
    cmake -S "$src" -B "$allegro/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$allegro/prefix" -DSHARED=OFF \
        -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF \
        -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF >/dev/null
    cmake --build "$allegro/build" -j "$jobs" >"$allegro/build.log" 2>&1 || {
        tail -n 40 "$allegro/build.log" >&2
        exit 1
    }
    cmake --install "$allegro/build" >/dev/null
    echo "$allegro_key" >"$allegro/prefix/key"
fi

# GoogleTest for the player's test program, from the sources Debian ships.
gtest=$dir/googletest
gtest_key=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null)-$(sha256sum <"$toolchain" | cut -c1-16)
if [ "$(cat "$gtest/prefix/key" 2>/dev/null)" != "$gtest_key" ]; then
    echo "Building GoogleTest for Windows in $gtest"
    rm -rf "$gtest"
    cmake -S /usr/src/googletest -B "$gtest/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/prefix" -DBUILD_GMOCK=OFF \
        -Dgtest_disable_pthreads=ON >/dev/null
    cmake --build "$gtest/build" -j "$jobs" >"$gtest/build.log" 2>&1 || {
        tail -n 40 "$gtest/build.log" >&2
        exit 1
    }
    cmake --install "$gtest/build" >/dev/null
    echo "$gtest_key" >"$gtest/prefix/key"
fi

# The programs and the player's test program.
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DYOLKA_ALLEGRO_PREFIX="$allegro/prefix" -DGTest_DIR="$gtest/prefix/lib/cmake/GTest" >/dev/null
cmake --build "$dir" -j "$jobs" --target yolka yolka-render player_tests

# The greeting's data files and their licences, made by the Linux build.
[ -f "$linux_build/CMakeCache.txt" ] || cmake -S . -B "$linux_build" -G Ninja >/dev/null
cmake --build "$linux_build" -j "$jobs" --target demo2_dat readme_txt summer_xm >/dev/null
cp "$linux_build/bin/summer.xm" "$linux_build/bin/demo2.dat" "$linux_build/bin/ReadMe.txt" "$dir/bin/"
rm -rf "$dir/bin/licenses"
cp -r "$linux_build/bin/licenses" "$dir/bin/licenses"
echo "Windows build in $dir/bin"
