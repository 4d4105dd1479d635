#!/usr/bin/env bash
# yolka-render.exe under Wine writes the same WAV, byte for byte, as yolka-render on Linux, each
# song of every format once through: the engine gives the same result with either compiler on
# either system.
source "$(dirname "$0")/common.sh"
songs_dir=${3:?folder of the test songs}
[ -f "$win_bin/yolka-render.exe" ] || fail "yolka-render.exe is not built"

songs=("$win_bin/summer.xm" "$songs_dir"/*.{xm,mod,s3m,it})
for song in "${songs[@]}"; do
    file=$(basename "$song")
    name=${file%.*}
    # Wine is handed the song under a relative path: no drive-letter questions.
    cp "$song" "$work/$file"
    (cd "$work" && "$linux_bin/yolka-render" "$file" "$name-linux.wav" 2>/dev/null) ||
        fail "yolka-render failed on $file"
    (cd "$work" && wine "$win_bin/yolka-render.exe" "$file" "$name-windows.wav" \
        >/dev/null 2>&1) || fail "yolka-render.exe failed on $file"
    cmp -s "$work/$name-linux.wav" "$work/$name-windows.wav" ||
        fail "$name: the Windows render differs from the Linux one ($(cmp "$work/$name-linux.wav" "$work/$name-windows.wav" | head -n1))"
    pass "$name: same WAV on both systems ($(stat -c %s "$work/$name-windows.wav") bytes)"
    rm -f "$work/$name"-*.wav
done
