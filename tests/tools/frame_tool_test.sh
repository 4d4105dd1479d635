#!/usr/bin/env bash
# yolka-frame: the scroll position after scripts of input, the picture it writes, and its
# messages on bad input. tests/tools/frame_tool_test.sh BIN-DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL $*" >&2
    failed=1
}

# The greeting's data with a ReadMe of 30 lines: End goes to line 12.
mkdir "$work/data"
cp "$bin/demo2.dat" "$work/data/"
for i in $(seq 30); do printf 'line %d\r\n' "$i"; done >"$work/data/ReadMe.txt"

# script | frame | expected output
cases=(
    "|1|{\"frames\":1,\"scroll\":0,\"ended\":false}"
    "0 key PGDN|1|{\"frames\":1,\"scroll\":10,\"ended\":false}"
    "0 key PGDN;3 key DOWN;4 key DOWN;5 key DOWN|10|{\"frames\":10,\"scroll\":10.299999999999999,\"ended\":false}"
    "2 key END|5|{\"frames\":5,\"scroll\":12,\"ended\":false}"
    "2 key END;4 key HOME|8|{\"frames\":8,\"scroll\":0,\"ended\":false}"
    "1 wheel 2|3|{\"frames\":3,\"scroll\":6,\"ended\":false}"
    "0 key END;2 wheel -1|3|{\"frames\":3,\"scroll\":9,\"ended\":false}"
    "0 press 535;10 release|30|{\"frames\":30,\"scroll\":1.0999999999999999,\"ended\":false}"
    "3 key ESC|50|{\"frames\":3,\"scroll\":0,\"ended\":true}"
)
for case in "${cases[@]}"; do
    IFS='|' read -r script frame expected <<<"$case"
    tr ';' '\n' <<<"$script" >"$work/script"
    got=$(cd "$work" && "$bin/yolka-frame" --data data --input script "$frame" out.ppm)
    [ "$got" = "$expected" ] || fail "'$script' to frame $frame: $got, expected $expected"
done

# The picture: a binary PPM of the window; input changes it, and the same run gives the same one.
(cd "$work/data" && "$bin/yolka-frame" 300 ../a.ppm >/dev/null)
"$bin/yolka-frame" --data "$work/data" 300 "$work/b.ppm" >/dev/null
printf '0 key END\n' >"$work/end"
"$bin/yolka-frame" --data "$work/data" --input "$work/end" 300 "$work/c.ppm" >/dev/null
[ "$(head -c 15 "$work/a.ppm")" = "$(printf 'P6\n640 570\n255\n')" ] || fail "PPM header"
[ "$(stat -c %s "$work/a.ppm")" = $((15 + 640 * 570 * 3)) ] || fail "PPM size"
cmp -s "$work/a.ppm" "$work/b.ppm" || fail "two runs of frame 300 differ"
cmp -s "$work/a.ppm" "$work/c.ppm" && fail "End did not change frame 300"

# Bad input: a message naming what is wrong, and no picture.
expect_error() {
    local code=$1 message=$2
    shift 2
    local status=0
    "$bin/yolka-frame" "$@" 2>"$work/err" >/dev/null || status=$?
    [ "$status" = "$code" ] || fail "$*: exit $status, expected $code"
    grep -qF "$message" "$work/err" || fail "$*: '$(cat "$work/err")' lacks '$message'"
}
expect_error 1 "Cannot open readme.dat" --data "$work/none" 1 "$work/x.ppm"
expect_error 2 "FRAME is a whole number" 0 "$work/x.ppm"
expect_error 2 "FRAME is a whole number" 3x "$work/x.ppm"
expect_error 2 "usage" 5
printf '5 key PGDN\n2 key UP\n' >"$work/back"
expect_error 2 "line 2: events go forward in frames" --data "$work/data" --input "$work/back" 9 "$work/x.ppm"
printf '1 jump 3\n' >"$work/jump"
expect_error 2 "line 1: expected" --data "$work/data" --input "$work/jump" 9 "$work/x.ppm"
expect_error 1 "cannot read" --data "$work/data" --input "$work/missing" 9 "$work/x.ppm"
[ -e "$work/x.ppm" ] && fail "a picture was written after an error"
expect_error 1 "cannot write" --data "$work/data" 2 "$work/no/such/folder.ppm"

exit "$failed"
