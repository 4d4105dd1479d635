#include "frame_loop.h"

#include "frame.h"

namespace yolka {

void ArrowBarScroll::update(int buttons, int y, uint32_t ticks, double& scroll_position) {
    const int direction = arrow_bar_held(buttons, y);
    if (direction == 0) {
        direction_ = 0;
        return;
    }
    // Pressed on a bar, or moved onto one with the button held: the first step comes at once.
    uint32_t steps = ticks - last_tick_;  // the counter wraps
    if (direction != direction_) steps = 1;
    direction_ = direction;
    last_tick_ = ticks;
    for (; steps > 0; --steps) scroll_position += 0.1 * direction;
}

FrameLoop::FrameLoop(LoopPort& port, ReadmePanel& panel)
    : port_(port), panel_(panel), shown_(port.pointer()), wheel_(shown_.z) {}

bool FrameLoop::pass() {
    if (ended_ || port_.end_requested()) return !(ended_ = true);

    bool changed = false;
    if (port_.take_frame_due()) {
        port_.compose();
        changed = true;
    }
    if (const std::optional<int> key = port_.read_key()) {
        port_.mark_frame_due();
        if (apply_key(*key, panel_.scroll_position, panel_.readme_lines.size())) {
            return !(ended_ = true);
        }
    }
    const Pointer pointer = port_.pointer();
    if (pointer.x != shown_.x || pointer.y != shown_.y) changed = true;
    if (changed) {
        port_.copy_to_window();
        shown_ = pointer;
    }

    bars_.update(pointer.buttons, pointer.y, port_.ticks(), panel_.scroll_position);
    // Turning the wheel away from the user scrolls toward the top.
    panel_.scroll_position -= wheel_lines_per_notch * (pointer.z - wheel_);
    wheel_ = pointer.z;
    return true;
}

bool FrameLoop::idle() {
    return !port_.frame_due() && !port_.key_waiting();
}

void run_frame_loop(LoopPort& port, ReadmePanel& panel) {
    FrameLoop loop(port, panel);
    while (loop.pass()) {
        // A held button needs no busy loop: its steps come with the ticks that end the wait.
        if (loop.idle()) port.wait();
    }
}

}  // namespace yolka
