#!/usr/bin/env bash
# Fetches Allegro 4.4's sources from Debian's source package into DIR, unpacks them and applies
# the patches of PATCH-DIR (if given) in name order; prints the unpacked folder.
# scripts/allegro-source.sh DIR [PATCH-DIR]
set -euo pipefail
dir=$1
patches=${2:-}
mkdir -p "$dir"
(cd "$dir" && apt-get source --download-only --tar-only allegro4.4 >/dev/null 2>&1) || {
    echo "Cannot fetch Allegro's sources (apt-get source allegro4.4); scripts/setup.sh --windows" \
        "or --web adds the apt source entry it needs." >&2
    exit 1
}
tarballs=("$dir"/allegro4.4_*.orig.tar.gz)
tar -xzf "${tarballs[0]}" -C "$dir"
src=$(echo "$dir"/allegro-4.4*/)
if [ -n "$patches" ]; then
    for patch in "$patches"/*.patch; do
        patch -s -p1 -d "$src" <"$patch"
    done
fi
echo "${src%/}"
