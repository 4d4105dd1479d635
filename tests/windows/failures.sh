#!/usr/bin/env bash
# Start-up failures of the greeting under Wine: without demo2.dat it shows the message box
# "Cannot open readme.dat" (a real Windows message box), and once that is closed it ends with -1.
source "$(dirname "$0")/common.sh"

dir=$(run_dir nodata yolka.exe summer.xm ReadMe.txt)
start_display
# Wine's message box trace shows the text the box was given.
WINEDEBUG=-all,trace+msgbox start_program "$dir" yolka.exe
# The box carries the program's name as the window does, but is not 640 x 570.
box=$(find_window yolka "!640x570") || box=""
[ -n "$box" ] || fail "no message box appeared ($(tail -n 5 "$work/yolka.out"))"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the greeting ended before its message box was closed"
grep -q 'MSGBOX_OnInit L"Cannot open readme.dat"' "$work/yolka.out" ||
    fail "the message box does not say 'Cannot open readme.dat': $(grep msgbox "$work/yolka.out")"
pass "message box 'Cannot open readme.dat'"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_for_exit
[ "$exit_code" = 255 ] || fail "exit code $exit_code, not -1"
pass "closing it ends the greeting with -1"
