#!/usr/bin/env bash
# A card as its receivers see it: yolka-card makes the English test card with the Windows zip in
# dist/; the installed Linux launcher started in the card's folder, and yolka.exe from the card's
# zip under Wine, each show its lines, wish, arrow bars and panel as the card's frame composed
# in memory has them. tests/windows/card.sh WINDOWS-BIN LINUX-BIN DIST
source "$(dirname "$0")/common.sh"
dist=$(cd "${3:?folder of the packages}" && pwd)
build=$(dirname "$linux_bin")
frame=$build/tests/card/cards/english-frame.ppm
zip=$(ls "$dist"/yolka-*-windows-x64.zip 2>/dev/null | head -n1)
[ -x "$linux_bin/yolka-card" ] || fail "yolka-card is not built"
[ -f "$frame" ] || fail "no frame of the English test card ($frame): run ctest first"
[ -n "$zip" ] || fail "no Windows zip in $dist"

"$linux_bin/yolka-card" "$here/../card/english.ini" -o "$work/card" --windows-zip "$zip" \
    >"$work/made.txt" || fail "yolka-card: $(cat "$work/made.txt")"
band "$frame" "$work/frame.band"
start_display

# The Linux greeting as installed: started in the card's folder, and given the folder.
cmake --install "$build" --prefix "$work/prefix" --component greeting >/dev/null
shows_card() {
    local what=$1 dir=$2
    shift 2
    (cd "$dir" && SDL_AUDIODRIVER=dummy exec "$work/prefix/games/yolka" "$@") >"$work/yolka.out" 2>&1 &
    program_pid=$!
    window=$(wait_for_window)
    xdotool mousemove --window "$window" 320 100
    sleep 1
    screenshot "$window" "$work/linux.png"
    xdotool key Escape
    wait_for_exit
    band "$work/linux.png" "$work/linux.band"
    cmp -s "$work/linux.band" "$work/frame.band" || fail "yolka $what does not show the card (see $work)"
    pass "yolka $what shows the card"
}
shows_card "started in the card's folder" "$work/card"
shows_card "given the card's folder" "$work" "$work/card"
mkdir "$work/empty"
code=0
"$work/prefix/games/yolka" "$work/empty" 2>"$work/err" || code=$?
[ "$code" = 1 ] && grep -qF "holds no card" "$work/err" ||
    fail "yolka given a folder without a card: exit code $code, $(cat "$work/err")"
pass "yolka given a folder without a card says so"

mkdir -p "$work/unzipped"
(cd "$work/unzipped" && unzip -q "$work/card/yolka-card-windows-x64.zip")
start_program "$work/unzipped/yolka-card" yolka.exe
window=$(wait_for_window)
xdotool mousemove --window "$window" 320 100
sleep 1
screenshot "$window" "$work/windows.png"
hold_key "$window" Escape
wait_for_exit
[ "$exit_code" = 0 ] || fail "yolka.exe from the card's zip ended with $exit_code"
band "$work/windows.png" "$work/windows.band"
cmp -s "$work/windows.band" "$work/frame.band" || fail "yolka.exe from the card's zip does not show the card (see $work)"
pass "yolka.exe from the card's zip shows the card under Wine"
