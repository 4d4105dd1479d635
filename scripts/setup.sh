#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # audio output
  libsdl2-dev libasound2-dev
  # the terminal player, and its tests in a terminal multiplexer
  libncurses-dev tmux
  # the greeting and its data
  liballegro4-dev console-setup-linux fonts-dejavu-core libfreetype-dev zlib1g-dev libpng-dev
  # end-to-end runs without a desktop: virtual display, input, screenshots, sound checks
  xvfb xdotool x11-apps imagemagick sox
)
# Extra packages a caller asks for (the player comparison wants xmp and openmpt123).
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
