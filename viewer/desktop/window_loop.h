// The frame loop on the real window, keyboard, mouse and frame timer.
#ifndef YOLKA_VIEWER_WINDOW_LOOP_H
#define YOLKA_VIEWER_WINDOW_LOOP_H

#include "frame.h"

namespace yolka {

// Wakes the loop on every key and mouse event and on the window's close button, which ends it
// as Escape does. Call once the window is open.
void watch_window_input();

// Runs until Escape, the close button or a request to end the process.
void run_window_loop(Greeting& greeting);

}  // namespace yolka

#endif
