#!/usr/bin/env bash
# Makes the English and the Russian test card, and the README's example card (which must stay
# right): make_cards.sh YOLKA_CARD OUT_DIR
set -euo pipefail
card=${1:?yolka-card}
out=${2:?folder of the cards}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
for name in english russian; do
    "$card" "$here/$name.ini" -o "$out/$name"
done
"$card" "$here/../../examples/cards/english.ini" -o "$out/example"
