/*
 * Keeps a ready-made restore sequence and the terminal's first modes, so that a crash handler can
 * put the terminal back without asking curses for anything. The stop signals only set a flag that
 * stop_requested reads. install_signal_handlers must run while the modes are still untouched,
 * remember_terminal after curses has loaded the terminal's description.
 */
#include "terminal_guard.h"

#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

namespace play {

namespace {

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t terminal_saved = 0;
bool modes_saved = false;
termios saved_modes;  // the terminal's modes before the screen changed them
// Leave the alternate screen, show the cursor, leave keypad mode: what endwin would send.
char restore_sequence[256];
size_t restore_length = 0;

void on_stop(int) {
    stop_signal = 1;
}

// Uses only write and tcsetattr on saved data, as both may be called inside a signal handler.
void on_crash(int signal_number) {
    if (terminal_saved) {
        ssize_t ignored = write(STDOUT_FILENO, restore_sequence, restore_length);
        (void)ignored;
        if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    }
    std::signal(signal_number, SIG_DFL);
    // The default action is back in place, so the signal raised again ends the process with its
    // true cause.
    std::raise(signal_number);
}

void append(const char* capability) {
    char* text = tigetstr(const_cast<char*>(capability));
    // tigetstr gives null for an absent capability and -1 for a name that is not a string
    // capability.
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
    const size_t length = std::strlen(text);
    if (restore_length + length >= sizeof restore_sequence) return;
    std::memcpy(restore_sequence + restore_length, text, length);
    restore_length += length;
}

}  // namespace

void install_signal_handlers() {
    modes_saved = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);
    struct sigaction crash {};
    crash.sa_handler = on_crash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &crash, nullptr);
}

bool stop_requested() {
    return stop_signal != 0;
}

void remember_terminal() {
    restore_length = 0;
    append("rmcup");
    append("cnorm");
    append("rmkx");
    append("sgr0");
    // Set last, so that the handler does not send a half-built sequence.
    terminal_saved = 1;
}

void forget_terminal() {
    terminal_saved = 0;
}

}  // namespace play
