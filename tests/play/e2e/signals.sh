#!/usr/bin/env bash
# Escape, Ctrl+C and SIGTERM end with exit 0 and the terminal as it was; a crash signal still
# gives the terminal back before the program dies of it.
source "$(dirname "$0")/common.sh"
make_fixtures

# way | exit status wanted
for entry in "escape|0" "ctrl-c|0" "term|0" "segv|139"; do
    IFS='|' read -r way want <<<"$entry"
    tmux -S "$socket" kill-server 2>/dev/null || true
    rm -f "$work/status" "$work/stty.after"
    start_play "$work/wide32.xm"
    wait_for_text 'Thirty-two tracks'
    wait_until "the time played never reached 1 s" played_at_least 1
    case $way in
    escape) keys Escape ;;
    ctrl-c) keys C-c ;;
    *)
        shell=$(tmux -S "$socket" display -p '#{pane_pid}')
        player=$(pgrep -P "$shell" -x yolka-play)
        [ -n "$player" ] || fail "cannot find the player's process"
        kill -s "${way^^}" "$player"
        ;;
    esac
    wait_for_exit
    [ "$exit_status" = "$want" ] || fail "$way: ended with status $exit_status, not $want"
    check_terminal_restored
    pass "$way: status $want, terminal restored"
done
