/*
 * Connects the frame loop to the real window. Timer and input callbacks, which may run on other
 * threads, only set atomics and wake the loop. WindowPort then answers the loop from those atomics
 * and the library's input state, composes into the back buffer and copies that to the window.
 */
#include "window_loop.h"

#include <atomic>

#include "frame_loop.h"
#include "loop_wakeup.h"
#include "platform_exits.h"

namespace yolka {

// Relaxed order is enough: these carry no other data, and the lock inside loop_wakeup makes a
// store made before notify visible after the wait it ends.
std::atomic<bool> frame_pending{false};
std::atomic<uint32_t> frame_ticks{0};

void frame_timer_tick() {
    frame_pending.store(true, std::memory_order_relaxed);
    frame_ticks.fetch_add(1, std::memory_order_relaxed);
    loop_wakeup.notify();
}

namespace {

std::atomic<bool> close_pressed{false};

void on_close_button() {
    close_pressed.store(true, std::memory_order_relaxed);
    loop_wakeup.notify();
}

// The key itself is not taken here; it stays in the library's buffer until read_key fetches it.
void on_key(int) {
    loop_wakeup.notify();
}

void on_mouse(int) {
    loop_wakeup.notify();
}

class WindowPort final : public LoopPort {
  public:
    explicit WindowPort(Greeting& greeting) : greeting_(greeting) {}

    bool end_requested() override {
        return close_pressed.load(std::memory_order_relaxed) || exit_request() != 0;
    }
    bool frame_due() override { return frame_pending.load(std::memory_order_relaxed); }
    bool take_frame_due() override {
        // Reads and clears in one step; a tick landing between a separate load and store would be
        // lost.
        return frame_pending.exchange(false, std::memory_order_relaxed);
    }
    void mark_frame_due() override { frame_pending.store(true, std::memory_order_relaxed); }
    uint32_t ticks() override { return frame_ticks.load(std::memory_order_relaxed); }
    bool key_waiting() override { return keypressed() != 0; }
    std::optional<int> read_key() override {
        // readkey blocks on an empty buffer, hence the check first. Its result holds the scancode
        // above the low eight bits, which carry the character.
        if (!keypressed()) return std::nullopt;
        return readkey() >> 8;
    }
    Pointer pointer() override { return {mouse_x, mouse_y, mouse_z, mouse_b}; }
    void compose() override { compose_frame(greeting_, greeting_.back_buffer); }
    void copy_to_window() override {
        // The mouse pointer is drawn on the screen bitmap too, so it is hidden while the blit
        // writes there.
        scare_mouse();
        blit(greeting_.back_buffer, screen, 0, 0, 0, 0, window_width, window_height);
        unscare_mouse();
    }
    void wait() override { loop_wakeup.wait(); }

  private:
    Greeting& greeting_;
};

}  // namespace

void watch_window_input() {
    set_close_button_callback(on_close_button);
    keyboard_lowlevel_callback = on_key;
    mouse_callback = on_mouse;
}

void run_window_loop(Greeting& greeting) {
    WindowPort port(greeting);
    run_frame_loop(port, greeting.panel);
}

}  // namespace yolka
