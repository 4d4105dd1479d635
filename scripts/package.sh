#!/usr/bin/env bash
# Builds the packages into dist/: the Debian packages (package-deb.sh, from the Linux build in
# build/) and the Windows zip (from the Windows build in build-win/, made by build-windows.sh);
# and the JavaScript module's npm package (from the web build in build-web/, by build-web.sh).
# scripts/package.sh [LINUX-BUILD-DIR [WINDOWS-BUILD-DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build}
windows=${2:-build-win}
version=$(awk '$2 ~ /^YOLKA_VERSION_(MAJOR|MINOR|PATCH)$/ { v = v (v == "" ? "" : ".") $3 } END { print v }' \
    player/include/yolka/yolka.h)

[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -G Ninja >/dev/null
cmake --build "$linux" -j "$(nproc)" --target yolka yolka_icon demo2_dat readme_txt summer_xm >/dev/null
YOLKA_LINUX_BUILD=$root/$linux scripts/build-windows.sh "$windows" >/dev/null
mkdir -p dist
rm -f dist/yolka_*.deb dist/yolka-*-windows-x64.zip

# The zip unpacks to one folder that holds everything yolka.exe needs; texts with Windows line ends.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/yolka-$version
mkdir -p "$folder/licenses"
cp "$windows"/bin/{yolka.exe,summer.xm,demo2.dat,ReadMe.txt} "$folder/"
x86_64-w64-mingw32-strip "$folder/yolka.exe"
crlf() { sed 's/\r\?$/\r/' "$1" >"$2"; }
# Not README.txt: beside ReadMe.txt, Windows would see one name twice. With a byte-order mark,
# so that every Notepad shows its Russian half.
{ printf '\357\273\277'; sed 's/\r\?$/\r/' packaging/windows/About.txt; } >"$folder/About.txt"
crlf LICENSE "$folder/LICENSE.txt"
for licence in assets/licenses/*.txt; do crlf "$licence" "$folder/licenses/$(basename "$licence")"; done
(cd "$stage" && zip -qr -X "$root/dist/yolka-$version-windows-x64.zip" "yolka-$version")

# The npm package, packed by npm from the folder the web build lays out.
scripts/build-web.sh build-web >/dev/null
rm -f dist/yolka-web-*.tgz
web_version=$(node -p 'require("./build-web/npm/package.json").version')
tarball=$(cd build-web/npm && npm pack --silent --pack-destination "$root/dist")
mv "dist/$tarball" "dist/yolka-web-$web_version.tgz"

# Last: yolka-tools carries the Windows zip, from which yolka-card makes Windows cards.
scripts/package-deb.sh "$linux" dist

ls -l dist/yolka_"$version"_*.deb "dist/yolka-$version-windows-x64.zip" "dist/yolka-web-$web_version.tgz"
