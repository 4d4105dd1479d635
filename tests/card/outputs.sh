#!/usr/bin/env bash
# What yolka-card makes: the built-in card (an empty description) is the build's own data byte
# for byte; a card's Windows zip keeps the layout of the zip it is made from, its web page the
# page it is made from, and the zip, the page and the Linux folder carry the same data bytes.
# A page without exactly the three data elements is refused and nothing is written. Installed, the
# program finds what it needs in PREFIX/share/yolka-card.
# outputs.sh YOLKA_CARD BIN
set -euo pipefail
card=$(realpath "${1:?yolka-card}")
bin=$(realpath "${2:?folder of the built data}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cd "$work"

: >empty.ini
"$card" empty.ini -o builtin >/dev/null
for f in demo2.dat ReadMe.txt summer.xm; do
    cmp -s "builtin/$f" "$bin/$f" || fail "the built-in card's $f differs from the build's"
done
echo "ok: the built-in card is the build's data, byte for byte"

# A zip of the shape scripts/package.sh makes, and a page of the shape the web build makes.
mkdir -p template/yolka-9.9.9/licenses
printf 'MZ not really a program' >template/yolka-9.9.9/yolka.exe
for f in demo2.dat ReadMe.txt summer.xm About.txt licenses/OFL-1.1.txt; do
    echo "old $f" >"template/yolka-9.9.9/$f"
done
(cd template && zip -qr -X ../yolka-9.9.9-windows-x64.zip yolka-9.9.9)
element() { printf '<script type="application/octet-stream" data-yolka-file="%s">%s</script>' "$1" "$2"; }
{
    echo '<!doctype html><html><head><script>const s = "</script>";</script></head><body>'
    element demo2.dat AAAA
    echo
    element ReadMe.txt "$(printf 'old' | base64 -w0)"
    element summer.xm ""
    echo '</body></html>'
} >page.html

"$card" "$here/english.ini" -o english --windows-zip yolka-9.9.9-windows-x64.zip \
    --web-page page.html >made.txt
grep -qF 'Windows: yolka-card-windows-x64.zip' made.txt || fail "no Windows line: $(cat made.txt)"
grep -qF 'web: yolka-card.html' made.txt || fail "no web line: $(cat made.txt)"

mkdir unzipped
(cd unzipped && unzip -q ../english/yolka-card-windows-x64.zip)
[ "$(cd unzipped && find . | sort | sed 's|^\./yolka-card|F|')" = \
    "$(cd template && find . | sort | sed 's|^\./yolka-9\.9\.9|F|')" ] ||
    fail "the card's zip does not hold the template's files: $(cd unzipped && find . | sort)"
for f in yolka.exe About.txt licenses/OFL-1.1.txt; do
    cmp -s "unzipped/yolka-card/$f" "template/yolka-9.9.9/$f" || fail "the zip's $f changed"
done
echo "ok: the Windows zip unpacks to yolka-card/ with the template's files"

for f in demo2.dat ReadMe.txt summer.xm; do
    cmp -s "unzipped/yolka-card/$f" "english/$f" || fail "the zip's $f is not the folder's"
    sed -n "s|.*data-yolka-file=\"$f\">\([^<]*\)</script>.*|\1|p" english/yolka-card.html |
        base64 -d >"web-$f"
    cmp -s "web-$f" "english/$f" || fail "the page's $f is not the folder's"
done
cmp -s english/summer.xm "$here/../data/heroes03.xm" || fail "the folder's song is not the card's"
echo "ok: the folder, the zip and the page carry the same data"

strip_data() { sed 's|\(data-yolka-file="[^"]*">\)[^<]*|\1|g' "$1"; }
[ "$(strip_data english/yolka-card.html)" = "$(strip_data page.html)" ] ||
    fail "the page changed outside its data elements"
echo "ok: the page is the template's outside its data elements"

# Two data elements only: refused, and nothing made.
{
    element demo2.dat ""
    element ReadMe.txt ""
} >broken.html
code=0
"$card" "$here/english.ini" -o refused --web-page broken.html 2>err.txt || code=$?
[ "$code" = 1 ] || fail "a broken page gave exit code $code"
grep -qF 'broken.html: it does not hold exactly the three data elements' err.txt ||
    fail "a broken page said: $(cat err.txt)"
[ ! -e refused ] && [ -z "$(ls -A | grep '^\.refused' || true)" ] || fail "a broken page left files"
echo "ok: a page without the three data elements is refused and nothing is written"

# Installed, it finds the built-in card's parts in PREFIX/share/yolka-card. It runs on the shared
# library, installed beside it (a prefix the loader does not search: named to it).
cmake --install "$(dirname "$bin")" --prefix "$work/prefix" --component card >/dev/null
cmake --install "$(dirname "$bin")" --prefix "$work/prefix" --component yolka >/dev/null
LD_LIBRARY_PATH=$(dirname "$(find "$work/prefix" -name libyolka.so.1)") \
    "$work/prefix/bin/yolka-card" empty.ini -o installed >installed.txt
for f in demo2.dat ReadMe.txt summer.xm licenses/OFL-1.1.txt; do
    cmp -s "installed/$f" "builtin/$f" || fail "the installed program's built-in card has another $f"
done
# The page is installed beside them when the web build has made one.
if [ -f "$here/../../build-web/yolka.html" ]; then
    web_line="web: yolka-card.html (from $work/prefix/share/yolka-card/yolka.html)"
else
    web_line="web: skipped, no web page of the greeting at $work/prefix/share/yolka-card/yolka.html"
fi
grep -qF "$web_line" installed.txt || fail "the installed program looked elsewhere: $(cat installed.txt)"
echo "ok: installed, it makes the built-in card from PREFIX/share/yolka-card"
