#!/usr/bin/env bash
# yolka-render.exe under Wine writes the same WAV, byte for byte, as yolka-render on Linux, each
# song once through: the engine gives the same result with either compiler on either system.
source "$(dirname "$0")/common.sh"
songs_dir=${3:?folder of the test songs}
[ -f "$win_bin/yolka-render.exe" ] || fail "yolka-render.exe is not built"

songs=("$win_bin/summer.xm" "$songs_dir"/*.xm)
for song in "${songs[@]}"; do
    name=$(basename "$song" .xm)
    # Wine is handed the song under a relative path: no drive-letter questions.
    cp "$song" "$work/$name.xm"
    (cd "$work" && "$linux_bin/yolka-render" "$name.xm" "$name-linux.wav" 2>/dev/null) ||
        fail "yolka-render failed on $name"
    (cd "$work" && wine "$win_bin/yolka-render.exe" "$name.xm" "$name-windows.wav" \
        >/dev/null 2>&1) || fail "yolka-render.exe failed on $name"
    cmp -s "$work/$name-linux.wav" "$work/$name-windows.wav" ||
        fail "$name: the Windows render differs from the Linux one ($(cmp "$work/$name-linux.wav" "$work/$name-windows.wav" | head -n1))"
    pass "$name: same WAV on both systems ($(stat -c %s "$work/$name-windows.wav") bytes)"
    rm -f "$work/$name"-*.wav
done
