// The frame loop on the real window, keyboard, mouse and frame timer.
#ifndef YOLKA_VIEWER_WINDOW_LOOP_H
#define YOLKA_VIEWER_WINDOW_LOOP_H

#include <atomic>
#include <cstdint>

#include "frame.h"

namespace yolka {

// Set by the timer when a frame is due, and by the loop on a key; cleared before composing.
extern std::atomic<bool> frame_pending;
// Every tick of the frame timer, counted: the loop's clock for scrolling at a fixed rate.
extern std::atomic<uint32_t> frame_ticks;
// The 20 ms timer's callback: marks a frame due, counts the tick and wakes the loop.
void frame_timer_tick();

// Wakes the loop on every key and mouse event and on the window's close button, which ends it
// as Escape does. Call once the window is open.
void watch_window_input();

// Runs until Escape, the close button or a request to end the process.
void run_window_loop(Greeting& greeting);

}  // namespace yolka

#endif
