// The ways out that come from outside the window: the system asking the process to end, and the
// display going away. One implementation per platform (platform_exits_<platform>.cpp).
#ifndef YOLKA_VIEWER_PLATFORM_EXITS_H
#define YOLKA_VIEWER_PLATFORM_EXITS_H

namespace yolka {

// Notes requests to end the process (POSIX: SIGINT, SIGTERM, SIGHUP) instead of dying of them,
// so the frame loop can end the greeting the normal way. Requests that were ignored when the
// process started stay ignored. Call once at the start and again after the graphics library is
// up, which puts handlers of its own in place.
void catch_exit_requests();

// The request noted (the signal number), or 0. Safe to poll from any thread.
int exit_request();

// From the library's start on: when the connection to the display is lost, stop the
// music, print one line on standard error and end the process with exit code 1, without the
// library's exit handlers, which would touch the dead display.
void end_on_display_loss();

}  // namespace yolka

#endif
