#!/usr/bin/env bash
# yolka-card's error table: each wrong card or command line gets its message and exit code
# (1: the card is wrong, 2: the command line is), and the output folder stays as it was (empty),
# with nothing left beside it. errors.sh YOLKA_CARD BIN
set -euo pipefail
card=$(realpath "${1:?yolka-card}")
bin=$(realpath "${2:?folder of the built data}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A file that is no song, and texts with signs the panel cannot show.
printf 'Not a song at all, though named like one.\n' >"$work/junk.xm"
printf 'fine\nthe euro \xe2\x82\xac sign\n' >"$work/euro.txt"
printf 'a\tb\n' >"$work/tab.txt"
long_wish=$(printf 'x%.0s' $(seq 74))
long_marquee=$(printf 'A%.0s' $(seq 1001))

# name | card text (\n for new lines) | exit code | what standard error must hold
cases=(
    "unknown key|year = 2028\ncolour = red|1|card.ini:2: unknown key \"colour\""
    "twice|left = a\nleft = b|1|card.ini:2: left: given twice (first on line 1)"
    "not utf-8|wish = caf\xe9|1|card.ini:1: column 11: not UTF-8 text"
    "caption sign|left = Snow\xe2\x98\x83|1|card.ini:1:12: left: \"☃\" (U+2603) cannot be shown: the captions are Windows-1251 text"
    "wish sign|wish = a\xe2\x98\x83|1|card.ini:1:9: wish: \"☃\" (U+2603) cannot be shown"
    "text sign|text = euro.txt|1|euro.txt:2:10: text: \"€\" (U+20AC) cannot be shown: the panel shows Latin and Cyrillic letters, digits and ASCII signs"
    "text tab|text = tab.txt|1|tab.txt:1:2: text: U+0009 cannot be shown"
    "marquee small|marquee1 = \xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82|1|card.ini:1:12: marquee1: \"п\" (U+043F) cannot be shown: the marquee shows Cyrillic in capitals"
    "marquee yo|marquee3 = \xd0\x81\xd0\x9b\xd0\x9a\xd0\x90|1|card.ini:1:12: marquee3: \"Ё\" (U+0401) cannot be shown: the marquee has no Ё; write Е"
    "caption width|left = Tolvene and all friends|1|card.ini:1: left: \"Tolvene and all friends\" is 411 pixels wide; its place has room for 247"
    "right width|right = Vantoro team|1|card.ini:1: right: \"Vantoro team\" is 240 pixels wide; its place has room for 170"
    "under width|under = and all their friends|1|card.ini:1: under: \"and all their friends\" is 190 pixels wide; its place has room for 100"
    "header width|header = Happy New Year to everyone!|1|card.ini:1: header: \"Happy New Year to everyone!\" is 413 pixels wide; the place over the tree has room for 318"
    "wish length|wish = $long_wish|1|card.ini:1: wish: 74 characters; the line has room for 73"
    "marquee length|marquee2 = $long_marquee|1|card.ini:1: marquee2: 1001 characters; a segment holds at most 1000"
    "year letters|year = 20x8|1|card.ini:1: year: \"20x8\" is not four digits"
    "year short|year = 202|1|card.ini:1: year: \"202\" is not four digits"
    "initial|left_initial = AB|1|card.ini:1: left_initial: \"AB\" is not one letter"
    "initial greek|right_initial = \xce\xa9|1|card.ini:1:17: right_initial: \"Ω\" (U+03A9) cannot be shown: the header shows Windows-1251 text and Latin letters up to U+017F"
    "song refused|song = junk.xm|1|card.ini:1: song: junk.xm: the player refuses it: not an XM, MOD, S3M or IT song"
    "song missing|song = songs/none.xm|1|card.ini:1: song: cannot read songs/none.xm: No such file or directory"
    "text missing|text = none.txt|1|card.ini:1: text: cannot read none.txt: No such file or directory"
    "text a device|text = /dev/zero|1|card.ini:1: text: cannot read /dev/zero: not a plain file"
    "song a folder|song = .|1|card.ini:1: song: cannot read .: not a plain file"
)

check() {
    local name=$1 expected_code=$2 expected=$3
    shift 3
    local code=0
    (cd "$work" && "$card" "$@" >"$work/out" 2>"$work/err") || code=$?
    local left
    left=$(ls -A "$work/dir"; ls -A "$work" | grep '^\.dir\.card-' || true)
    if [ "$code" != "$expected_code" ]; then
        echo "FAIL: $name: exit code $code, not $expected_code ($(cat "$work/err"))"
        failed=1
    elif ! grep -qF -- "$expected" "$work/err"; then
        echo "FAIL: $name: standard error lacks: $expected"
        sed 's/^/    /' "$work/err"
        failed=1
    elif [ -n "$left" ]; then
        echo "FAIL: $name: left behind: $left"
        failed=1
    else
        echo "ok: $name"
    fi
}

for case in "${cases[@]}"; do
    IFS='|' read -r name text code message <<<"$case"
    printf '%b\n' "$text" >"$work/card.ini"
    rm -rf "$work/dir" && mkdir "$work/dir"
    check "$name" "$code" "$message" card.ini -o dir
done

# The command line.
printf 'year = 2028\n' >"$work/card.ini"
rm -rf "$work/dir" && mkdir "$work/dir"
check "no card" 2 "yolka-card: no card description given" -o dir
check "no output" 2 "yolka-card: no output folder given (-o DIR)" card.ini
check "two cards" 2 "yolka-card: one card description at a time" card.ini card.ini -o dir
check "unknown option" 2 "yolka-card: unknown option --colour" --colour card.ini -o dir
check "no such card" 2 "yolka-card: cannot read none.ini: No such file or directory" none.ini -o dir
check "no parent" 2 "yolka-card: no folder $work/none to make none/dir in" card.ini -o none/dir
touch "$work/dir/keep"
code=0
(cd "$work" && "$card" card.ini -o dir 2>"$work/err") || code=$?
if [ "$code" = 2 ] && grep -qF "yolka-card: dir exists and is not an empty folder" "$work/err" &&
    [ "$(ls -A "$work/dir")" = keep ]; then
    echo "ok: a folder that is not empty is left alone"
else
    echo "FAIL: a folder that is not empty: exit code $code, $(cat "$work/err"), holds $(ls -A "$work/dir")"
    failed=1
fi
exit $failed
