// The frame loop: when to compose, when to copy to the window, when to sleep, and how input
// moves the panel. It reaches the window, the clock and the input only through LoopPort, so tests
// drive it with a fake clock and fake input.
#ifndef YOLKA_VIEWER_FRAME_LOOP_H
#define YOLKA_VIEWER_FRAME_LOOP_H

#include <cstdint>
#include <optional>

#include "readme_panel.h"

namespace yolka {

// Where the pointer is, the wheel's position in notches and the buttons held (bit 0 the left).
struct Pointer {
    int x = 0, y = 0, z = 0, buttons = 0;
};

// What the loop needs of the world around it.
class LoopPort {
  public:
    virtual ~LoopPort() = default;
    // The close button was pressed or the process was asked to end.
    virtual bool end_requested() = 0;
    // Whether a frame is due; take_frame_due also clears the mark.
    virtual bool frame_due() = 0;
    virtual bool take_frame_due() = 0;
    // A key makes the next pass compose at once.
    virtual void mark_frame_due() = 0;
    // Frame timer ticks so far (20 ms each), wrapping: the loop's clock.
    virtual uint32_t ticks() = 0;
    virtual bool key_waiting() = 0;
    // The next key's scancode, if one is waiting.
    virtual std::optional<int> read_key() = 0;
    virtual Pointer pointer() = 0;
    virtual void compose() = 0;
    virtual void copy_to_window() = 0;
    // Blocks until the timer ticks or input arrives; returns at once if either happened since
    // it last returned.
    virtual void wait() = 0;
};

// Holding the left button alone on an arrow bar scrolls a tenth of a line at once, then a tenth
// for every timer tick while it stays there: a fixed rate, however often the loop runs.
class ArrowBarScroll {
  public:
    void update(int buttons, int y, uint32_t ticks, double& scroll_position);
    bool holding() const { return direction_ != 0; }

  private:
    int direction_ = 0;  // -1 upper bar, 1 lower bar, 0 neither
    uint32_t last_tick_ = 0;
};

inline constexpr double wheel_lines_per_notch = 3.0;

// The loop's rules, one pass at a time, for platforms whose loop is driven from outside (a page's
// animation frames): a pass composes a frame if one is due, reads at most one key, copies to the
// window if a frame was composed or the pointer moved, and applies the mouse.
class FrameLoop {
  public:
    FrameLoop(LoopPort& port, ReadmePanel& panel);
    // One pass; false once Escape was read or an end requested, and from then on.
    bool pass();
    // Whether a pass would find no frame due and no key waiting; the pointer's changes are
    // taken by the pass that comes next anyway.
    bool idle();

  private:
    LoopPort& port_;
    ReadmePanel& panel_;
    ArrowBarScroll bars_;
    Pointer shown_;
    int wheel_ = 0;
    bool ended_ = false;
};

// Runs until Escape, the close button or a request to end: pass after pass, sleeping until the
// next tick or input whenever a pass leaves nothing to do.
void run_frame_loop(LoopPort& port, ReadmePanel& panel);

}  // namespace yolka

#endif
