#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the normal build, then the
# address+undefined-sanitizer build, then the output engine's tests under the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-asan -DYOLKA_SANITIZE_ADDRESS=ON
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E format_check

# The output engine's threads under the thread sanitizer: only the player's tests that start them.
cmake -S . -B build-tsan -G Ninja -DYOLKA_SANITIZE_THREAD=ON >/dev/null
cmake --build build-tsan -j "$(nproc)" --target player_tests
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" \
    -R '^(OutputEngine|CorpusPlayback|SdlAudioDevice|ThreadPriority)\.'
