#!/usr/bin/env bash
# Builds the packages into dist/: the Debian packages (package-deb.sh, from the Linux build in
# build/), the Windows zip (from the Windows build in build-win/, made by build-windows.sh); the
# JavaScript module's npm package and the card as one page (from the web build in build-web/, by
# build-web.sh). scripts/package.sh [LINUX-BUILD-DIR [WINDOWS-BUILD-DIR [WEB-BUILD-DIR]]]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build}
windows=${2:-build-win}
web=${3:-build-web}
version=$(awk '$2 ~ /^YOLKA_VERSION_(MAJOR|MINOR|PATCH)$/ { v = v (v == "" ? "" : ".") $3 } END { print v }' \
    player/include/yolka/yolka.h)

[ -f "$linux/CMakeCache.txt" ] || cmake -S . -B "$linux" -G Ninja >/dev/null
cmake --build "$linux" -j "$(nproc)" --target yolka yolka_icon demo2_dat readme_txt summer_xm >/dev/null
YOLKA_LINUX_BUILD=$root/$linux scripts/build-windows.sh "$windows" >/dev/null
mkdir -p dist
rm -f dist/yolka_*.deb dist/yolka-*-windows-x64.zip dist/yolka-*.html dist/yolka-maker-*.html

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
for licence in card/licenses/*.txt; do crlf "$licence" "$folder/licenses/$(basename "$licence")"; done
(cd "$stage" && zip -qr -X "$root/dist/yolka-$version-windows-x64.zip" "yolka-$version")

# The web build after the zip: the card maker carries the Windows greeting from it.
YOLKA_LINUX_BUILD=$root/$linux scripts/build-web.sh "$web" >/dev/null

# The npm package, packed by npm from the folder the web build lays out.
rm -f dist/yolka-web-*.tgz
web_version=$(node -p 'require(require("path").resolve(process.argv[1])).version' "$web/npm/package.json")
tarball=$(cd "$web/npm" && npm pack --silent --pack-destination "$root/dist")
mv "dist/$tarball" "dist/yolka-web-$web_version.tgz"

# The card in a browser: the one page, which opens from a download folder or any web host; and
# the card maker, one page too.
cp "$web/yolka.html" "dist/yolka-$version.html"
cp "$web/yolka-maker.html" "dist/yolka-maker-$version.html"

# Last: yolka-tools carries the Windows zip and the page, from which yolka-card makes Windows
# and web cards.
scripts/package-deb.sh "$linux" dist

ls -l dist/yolka_"$version"_*.deb "dist/yolka-$version-windows-x64.zip" \
    "dist/yolka-web-$web_version.tgz" "dist/yolka-$version.html" "dist/yolka-maker-$version.html"
