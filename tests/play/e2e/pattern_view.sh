#!/usr/bin/env bash
# The pattern around the playing row scrolls with the song, the playing row highlighted and
# numbered as the position line says; a 32-channel song narrows its cells to fit; one level
# meter per channel.
source "$(dirname "$0")/common.sh"
make_fixtures

# The rows of the pattern view: a row number, then cells.
row_lines() { screen_text | grep -E '^ {0,2}[0-9]{1,3} ((\.\.\.|===|[A-G][-#][0-9])( |$))+' || true; }
# With the screen's attributes: the one row drawn highlighted.
highlighted_row() {
    tmux -S "$socket" capture-pane -p -e |
        grep -E $'^(\e\\[[0-9;]*m)*\e\\[(7|46)m(\e\\[[0-9;]*m)* {0,2}[0-9]{1,3} ' |
        sed -E $'s/\e\\[[0-9;]*m//g' | awk '{print $1}'
}
status_row() { screen_text | sed -nE 's/.*Order [0-9]+\/[0-9]+ +Pattern [0-9]+ +Row ([0-9]+) .*/\1/p'; }

ten_rows_shown() { (($(row_lines | wc -l) >= 10)); }

check_view() {
    local name=$1 cell=$2
    wait_for_text "$name"
    wait_until "no pattern rows shown for $name" ten_rows_shown
    grep -qE "^ *[0-9]+ $cell" <<<"$(row_lines)" || fail "$name: the cells are not drawn as '$cell'"
    local rows seen=""
    for _ in 1 2 3; do
        rows=$(highlighted_row)
        [ "$(echo "$rows" | grep -c .)" = 1 ] || fail "$name: not exactly one highlighted row: '$rows'"
        seen="$seen $rows"
        sleep 0.3
    done
    [ "$(echo "$seen" | tr ' ' '\n' | sort -u | grep -c .)" -ge 2 ] ||
        fail "$name: the highlighted row did not move: $seen"
    pass "$name: pattern rows with one highlighted row, moving ($seen)"
}

# 8 channels in 100 columns: note and instrument; 32 channels: notes only.
start_play "$songs/heroes05.xm" "$work/wide32.xm"
check_view 'Analog wastelands' '(\.\.\.|[A-G][-#][0-9]|===) (\.\.|[0-9A-F]{2}) '
# While paused the playing row and the position line agree.
keys Space
wait_for_text PAUSED
[ "$(highlighted_row)" = "$(status_row)" ] || fail "the highlighted row is not the position line's row"
keys Space n
check_view 'Thirty-two tracks' '(\.\.\.|[A-G][-#][0-9]) (\.\.\.|[A-G][-#][0-9]) '
meters=$(screen_text | grep -E '^1 +2 +3 ' | head -n1)
[ -n "$meters" ] || fail "no row of channel meter labels"
keys q
wait_for_exit
[ "$exit_status" = 0 ] || fail "q ended with status $exit_status"
pass "channel meters labelled, q ends cleanly"
