#!/usr/bin/env bash
# Sets up the machine, builds, and starts the greeting.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh build
if [ ! -x build/bin/yolka ]; then
  echo "The greeting itself is not built yet; the player and its tools are in build/bin." >&2
  exit 1
fi
cd build/bin
exec ./yolka
