// A first Windows version: Ctrl+C and Ctrl+Break in the console that started the greeting count
// as SIGINT; closing that console or logging off keep the system's default. There is no display
// connection to lose.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform_exits.h"

namespace yolka {

namespace {

std::atomic<int> requested_signal{0};

BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    requested_signal.compare_exchange_strong(none, SIGINT, std::memory_order_relaxed);
    return TRUE;
}

}  // namespace

void catch_exit_requests() {
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

int exit_request() {
    return requested_signal.load(std::memory_order_relaxed);
}

void end_on_display_loss() {}

}  // namespace yolka
