#!/usr/bin/env bash
# Builds FreeType and zlib for WebAssembly from Debian's source packages (as Allegro is), static,
# into DIR/prefix; the card generator of the maker page links them.
# scripts/web-libraries.sh DIR TOOLCHAIN [CMAKE OPTIONS...]
set -euo pipefail
dir=$1
toolchain=$2
shift 2
options=("$@")
mkdir -p "$dir/src"
(cd "$dir/src" && apt-get source --download-only --tar-only freetype zlib >/dev/null 2>&1) || {
    echo "Cannot fetch the sources of FreeType and zlib (apt-get source); scripts/setup.sh --web" \
        "adds the apt source entry it needs." >&2
    exit 1
}
tar -xJf "$dir"/src/freetype_*.orig.tar.xz -C "$dir/src"
tar -xjf "$dir"/src/zlib_*.orig.tar.bz2 -C "$dir/src"
build() {
    local name=$1 src=$2
    shift 2
    cmake -S "$src" -B "$dir/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DBUILD_SHARED_LIBS=OFF \
        ${options[@]+"${options[@]}"} "$@" >"$dir/$name.log" 2>&1 &&
        cmake --build "$dir/build-$name" -j 2 >>"$dir/$name.log" 2>&1 &&
        cmake --install "$dir/build-$name" >>"$dir/$name.log" 2>&1 || {
        tail -n 40 "$dir/$name.log" >&2
        exit 1
    }
}
# zlib's own CMake wants files that Debian's source leaves out; its library is 15 C files.
zlib=$(echo "$dir"/src/zlib-*/)
mkdir -p "$dir/prefix/lib" "$dir/prefix/include" "$dir/build-zlib"
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$zlib/$f.c" -o "$dir/build-zlib/$f.o"
done
emar rcs "$dir/prefix/lib/libz.a" "$dir"/build-zlib/*.o
cp "$zlib/zlib.h" "$zlib/zconf.h" "$dir/prefix/include/"
# Only what a TrueType face needs: the TrueType driver with its hinting, the sfnt tables and the
# grey rasteriser are registered, so the other drivers drop out at link time; no PNG glyphs, no
# shaping; gzip through the zlib above (not FreeType's own copy, whose names would clash with it).
freetype=$(echo "$dir"/src/freetype-2*/)
cat >"$freetype/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MODULES
# With SSE2 (WebAssembly's SIMD under emscripten's SSE2 header) the smooth rasteriser flattens
# curves the way it does on x86-64, where yolka-card runs; without it, by halving them instead,
# and a few letters come out a shade apart.
build freetype "$freetype" -DCMAKE_C_FLAGS="-msimd128 -msse2" -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY="$dir/prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$dir/prefix/include" \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
