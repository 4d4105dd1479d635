#!/usr/bin/env bash
# Makes the English and the Russian test card: make_cards.sh YOLKA_CARD OUT_DIR
set -euo pipefail
card=${1:?yolka-card}
out=${2:?folder of the cards}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
for name in english russian; do
    "$card" "$here/$name.ini" -o "$out/$name"
done
