#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the normal build, then the
# address+undefined-sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh

scripts/build.sh build
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-asan -DYOLKA_SANITIZE_ADDRESS=ON
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E format_check
