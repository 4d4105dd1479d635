#!/usr/bin/env bash
# Every check of the Windows build under Wine, and of the packages: tests/windows/run.sh
# WINDOWS-BIN LINUX-BIN DIST. Runs them all, says how long each took, fails if any failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
win_bin=${1:?folder of the Windows build}
linux_bin=${2:?folder of the Linux build}
dist=${3:?folder of the packages}
songs=$here/../data

failed=()
for check in player_tests render window failures sound packages card; do
    echo "== $check"
    start=$(date +%s)
    case $check in
        render) "$here/render.sh" "$win_bin" "$linux_bin" "$songs" ;;
        packages | card) "$here/$check.sh" "$win_bin" "$linux_bin" "$dist" ;;
        *) "$here/$check.sh" "$win_bin" "$linux_bin" ;;
    esac
    code=$?
    echo "== $check: $([ $code = 0 ] && echo passed || echo FAILED) in $(($(date +%s) - start)) s"
    [ $code = 0 ] || failed+=("$check")
done
if ((${#failed[@]})); then
    echo "Windows checks failed: ${failed[*]}" >&2
    exit 1
fi
