// The frame loop driven from outside, as a page's animation frames and events drive it, or a
// script of input does: the 20 ms steps of the frame clock, the keys and the pointer are handed
// in, and each is followed by the loop's passes, with the desktop's rules.
#ifndef YOLKA_VIEWER_DRIVEN_LOOP_H
#define YOLKA_VIEWER_DRIVEN_LOOP_H

#include <cstdint>
#include <deque>

#include "frame.h"
#include "frame_loop.h"

namespace yolka {

class DrivenLoop final : private LoopPort {
  public:
    // greeting's back buffer receives the frames.
    explicit DrivenLoop(Greeting& greeting);

    // One step of the frame clock: a frame is due.
    void tick();
    // A key's scancode (Allegro's KEY_*; any other number is a key without a function).
    void key(int scancode);
    // Where the pointer is in the window and the buttons held (bit 0 the left).
    void pointer(int x, int y, int buttons);
    // Wheel notches; positive toward the user, scrolling down.
    void wheel(int notches);

    // Frames composed so far.
    uint32_t frames() const { return frames_; }
    // Escape was read: nothing more happens.
    bool ended() const { return ended_; }
    // Whether the back buffer changed since the last call.
    bool take_window_changed();

  private:
    void run();

    bool end_requested() override { return false; }
    bool frame_due() override { return due_; }
    bool take_frame_due() override;
    void mark_frame_due() override { due_ = true; }
    uint32_t ticks() override { return ticks_; }
    bool key_waiting() override { return !keys_.empty(); }
    std::optional<int> read_key() override;
    Pointer pointer() override { return pointer_; }
    void compose() override;
    void copy_to_window() override { window_changed_ = true; }
    void wait() override {}

    Greeting& greeting_;
    std::deque<int> keys_;
    Pointer pointer_;
    uint32_t ticks_ = 0;
    uint32_t frames_ = 0;
    bool due_ = false;
    bool ended_ = false;
    bool window_changed_ = false;
    FrameLoop loop_;
};

}  // namespace yolka

#endif
