// The greeting's start-up, its hand-over to the frame loop, and its shutdown.
#ifndef YOLKA_VIEWER_STARTUP_H
#define YOLKA_VIEWER_STARTUP_H

namespace yolka {

// The whole run: music, window, data, frame loop until Escape, shutdown. main's exit code.
int run_greeting();

}  // namespace yolka

#endif
