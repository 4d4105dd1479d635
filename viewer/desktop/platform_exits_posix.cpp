#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "music.h"
#include "platform_exits.h"

namespace yolka {

namespace {

constexpr int exit_signals[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(std::atomic<int>::is_always_lock_free, "written by a signal handler");
std::atomic<int> requested_signal{0};
// Which of exit_signals were ignored when the process started (nohup, background jobs).
bool ignored_at_start[std::size(exit_signals)];
bool dispositions_known = false;

void note_signal(int number) {
    int none = 0;
    requested_signal.compare_exchange_strong(none, number, std::memory_order_relaxed);
}

[[noreturn]] int display_lost(Display*) {
    music_stop();
    std::fputs("yolka: the connection to the display was lost\n", stderr);
    std::fflush(stderr);
    _exit(1);
}

}  // namespace

void catch_exit_requests() {
    for (std::size_t i = 0; i < std::size(exit_signals); ++i) {
        struct sigaction action {};
        if (!dispositions_known) {
            sigaction(exit_signals[i], nullptr, &action);
            ignored_at_start[i] = action.sa_handler == SIG_IGN;
        }
        action = {};
        action.sa_handler = ignored_at_start[i] ? SIG_IGN : note_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(exit_signals[i], &action, nullptr);
    }
    dispositions_known = true;
}

int exit_request() {
    return requested_signal.load(std::memory_order_relaxed);
}

void end_on_display_loss() {
    // A write to a display that has gone would kill the process with SIGPIPE before Xlib could
    // report the loss; ignored, the write fails and Xlib calls the handler.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(display_lost);
}

}  // namespace yolka
