#!/usr/bin/env bash
# Makes the Debian packages libyolka1, libyolka-dev, yolka-tools and yolka in OUT-DIR from a Linux
# build tree: debhelper packs what the tree's install rules install under /usr, with Debian's
# library folder. The tree is built here if it is not yet, never rebuilt for packing.
# scripts/package-deb.sh BUILD-DIR OUT-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build tree}
out=${2:?folder for the packages}

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake -S . -B "$build" -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" >/dev/null
cmake --build "$build" -j "$(nproc)" --target yolka_shared yolka_static yolka-play yolka-render \
    yolka-card yolka yolka_icon demo2_dat readme_txt summer_xm >/dev/null
build=$(cd "$build" && pwd)
ls dist/yolka-*-windows-x64.zip >/dev/null 2>&1 ||
    echo "No Windows zip in dist/ (scripts/package.sh makes it): yolka-card in yolka-tools will" \
        "make no Windows cards." >&2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/yolka"
cp -r packaging/debian "$stage/yolka/debian"
rm "$stage/yolka/debian/changelog.in"
cp "$build/packaging/debian/changelog" "$stage/yolka/debian/changelog"
if ! (cd "$stage/yolka" && YOLKA_BUILD=$build dpkg-buildpackage --build=binary --no-sign) \
    >"$stage/build.log" 2>&1; then
    tail -n 40 "$stage/build.log" >&2
    echo "dpkg-buildpackage failed" >&2
    exit 1
fi

mkdir -p "$out"
packages=(libyolka1 libyolka-dev yolka-tools yolka)
for package in "${packages[@]}"; do rm -f "$out/${package}"_*.deb; done
mv "$stage"/*.deb "$out/"
for package in "${packages[@]}"; do ls -l "$out/${package}"_*.deb; done
