#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the normal build, the web build in Node and
# headless chromium, the Windows build under Wine with the packages, the Debian packages on a
# clean Debian, then the address+undefined-sanitizer build, then the threaded tests (output
# engine, library players, terminal player) under the thread sanitizer, then a minute of fuzzing.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --windows --web

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The web build: the library as WebAssembly under yolka.mjs, checked against the native build in
# Node, as an npm package, and playing in headless chromium; the greeting's page against the
# native frames and renders.
web_start=$(date +%s)
scripts/build-web.sh build-web
tests/web/run.sh build-web build
echo "The web build and checks took $(($(date +%s) - web_start)) s."

# Windows: cross-built with mingw-w64 and checked under Wine on a virtual display; the Debian
# package and the Windows zip are built and tried too.
windows_start=$(date +%s)
scripts/build-windows.sh build-win
scripts/package.sh build build-win
tests/windows/run.sh build-win/bin build/bin dist
# The web build made again by the packaging carries the Windows greeting in the card maker: its
# Windows card against yolka-card's.
YOLKA_WEB_BUILD=$PWD/build-web YOLKA_NATIVE_BUILD=$PWD/build \
    node --test --test-name-pattern='Windows card' tests/web/maker-page.test.mjs
echo "The Windows build and checks took $(($(date +%s) - windows_start)) s."

# The Debian packages: lintian, and a clean Debian 12 (made once in build-root) to install, use
# and remove them in.
debian_start=$(date +%s)
tests/packages/debian.sh dist build-root tests/data/heroes03.xm examples
echo "The Debian package checks took $(($(date +%s) - debian_start)) s."

scripts/build.sh build-asan -DYOLKA_SANITIZE_ADDRESS=ON
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E format_check

# Threads under the thread sanitizer: only the player's tests that start them (the output engine's
# and several library players rendering at once).
cmake -S . -B build-tsan -G Ninja -DYOLKA_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j "$(nproc)" --target player_tests
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
    -R '^(OutputEngine|CorpusPlayback|SdlAudioDevice|ThreadPriority|LibraryThreads)\.'
# The terminal player hands keys to its audio callback: seek and pause while it plays.
cmake --build build-tsan -j "$(nproc)" --target yolka-play capture_check play_fixtures
ctest --test-dir build-tsan --output-on-failure -R '^play_e2e_(screen|pause|seek)$'

# Fuzzing (clang only): arbitrary bytes through the loader, a few hundred ticks of replay and
# mixing, and the release, for about a minute under address+undefined; a crash fails the run.
if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DYOLKA_SANITIZE_ADDRESS=ON >/dev/null
    cmake --build build-fuzz -j "$(nproc)" --target xm_fuzz xm_fuzz_seeds
    mkdir -p build-fuzz/corpus build-fuzz/seeds
    build-fuzz/bin/xm_fuzz_seeds build-fuzz/seeds
    songs=()
    corpus=$(sed -n 's/^YOLKA_CORPUS_DIR:PATH=//p' build-fuzz/CMakeCache.txt)
    [ -d "$corpus" ] && songs=("$corpus")
    # Every input is checked on its own: a quarantine of a few inputs' freed memory still catches
    # a use after free, and keeps memory warm instead of touching fresh pages for each input.
    ASAN_OPTIONS=quarantine_size_mb=64 build-fuzz/bin/xm_fuzz -max_total_time=60 -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus build-fuzz/seeds \
        "${songs[@]}" 2>&1 | tee build-fuzz/minute.log
    echo "The fuzz minute checked" \
        "$(sed -n 's/^stat::number_of_executed_units: *//p' build-fuzz/minute.log) inputs."
fi
