// Gives the terminal back on every way out: a clean end, Ctrl+C and the termination signals
// (which only ask the main loop to stop), and a crash (restored from the signal handler itself).
#ifndef YOLKA_PLAY_TERMINAL_GUARD_H
#define YOLKA_PLAY_TERMINAL_GUARD_H

namespace play {

// Installs the handlers; call before the screen starts, so that ncurses keeps ours.
void install_signal_handlers();
// True once SIGINT, SIGTERM or SIGHUP came.
bool stop_requested();
// Remembers how to restore the terminal from a crash handler; call once the screen is up.
void remember_terminal();
// The screen has given the terminal back by itself: a crash needs to do nothing more.
void forget_terminal();

}  // namespace play

#endif
