#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
# With --windows also what the Windows build, its checks under Wine and the packages need, and a
# source entry for apt so that Allegro's sources can be fetched. With --web also what the web
# build (scripts/build-web.sh) and its checks need: emscripten, node and npm, chromium, Firefox
# with node-ws to speak to it, and the same source entry (the greeting's page draws with Allegro
# built for WebAssembly, and the card generator of the maker page renders with FreeType and zlib
# built from their sources likewise).
set -euo pipefail

cd "$(dirname "$0")/.."
windows=0
web=0
while (($#)); do
  case $1 in
    --windows) windows=1 ;;
    --web) web=1 ;;
    *) break ;;
  esac
  shift
done

packages=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # the agreement script's measures (bench/peers, checked in tests/scripts)
  python3-numpy
  # audio output
  libsdl2-dev libasound2-dev
  # yolka-render's audio files, and the format tools its checks decode them back with
  libsndfile1-dev flac vorbis-tools opus-tools lame
  # the terminal player, and its tests in a terminal multiplexer
  libncurses-dev tmux
  # the greeting, its data and its icons (drawn from SVG)
  liballegro4-dev libx11-dev console-setup-linux fonts-dejavu-core libfreetype-dev zlib1g-dev libpng-dev
  librsvg2-bin
  # the card maker writes the Windows card's zip
  libzip-dev
  # end-to-end runs without a desktop: virtual display, input, screenshots, sound checks
  xvfb xdotool x11-apps imagemagick sox
)
if ((windows)); then
  packages+=(
    # cross compiler and a Windows to run its programs on; GoogleTest's sources to cross-build it
    g++-mingw-w64-x86-64 wine wine64 googletest
    # the greeting's sound under Wine goes to a PulseAudio null sink
    pulseaudio pulseaudio-utils
    # packages: the Windows zip (made and unpacked); the Debian packages, made with debhelper,
    # checked with lintian and appstreamcli and tried on a clean Debian made by mmdebstrap
    zip unzip dpkg-dev debhelper lintian appstream appstream-compose mmdebstrap
  )
fi
if ((web)); then
  # Debian's emscripten (its system libraries come prebuilt); chromium and Firefox for the page
  # checks, a WebSocket client for node to drive Firefox with and a sound server for it to play
  # into; TypeScript's compiler to check the module's declarations; fontTools to subset the fonts
  # the card generator carries into the maker page
  packages+=(emscripten chromium firefox-esr node-ws pulseaudio node-typescript python3-fonttools)
  # node and npm, unless the machine has its own (one from elsewhere brings npm with it)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
# Extra packages a caller asks for (the player comparisons want xmp and openmpt123).
packages+=("$@")

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# Allegro 4's Windows and web builds (and FreeType and zlib for the web) start from Debian's
# source packages: apt needs a deb-src
# entry, for the archive this machine already uses.
source_list=/etc/apt/sources.list.d/yolka-deb-src.sources
if ((windows || web)) && ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  entry=$(scripts/deb-src-entry.sh)
  if [ -z "$entry" ]; then
    echo "No Debian archive for this release in apt's sources: cannot add a source entry." >&2
    exit 1
  fi
  echo "Adding apt source entries ($source_list)"
  printf '%s\n' "$entry" | "${sudo[@]}" tee "$source_list" >/dev/null
  "${sudo[@]}" apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

echo "Installing: ${missing[*]}"
if ((${#sudo[@]})) && ! command -v sudo >/dev/null; then
  echo "Need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
