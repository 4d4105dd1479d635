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

void run_frame_loop(LoopPort& port, ReadmePanel& panel) {
    ArrowBarScroll bars;
    Pointer shown = port.pointer();
    int wheel = shown.z;
    for (;;) {
        if (port.end_requested()) return;

        bool changed = false;
        if (port.take_frame_due()) {
            port.compose();
            changed = true;
        }
        if (const std::optional<int> key = port.read_key()) {
            port.mark_frame_due();
            if (apply_key(*key, panel.scroll_position, panel.readme_lines.size())) return;
        }
        const Pointer pointer = port.pointer();
        if (pointer.x != shown.x || pointer.y != shown.y) changed = true;
        if (changed) {
            port.copy_to_window();
            shown = pointer;
        }

        bars.update(pointer.buttons, pointer.y, port.ticks(), panel.scroll_position);
        // Turning the wheel away from the user scrolls toward the top.
        panel.scroll_position -= wheel_lines_per_notch * (pointer.z - wheel);
        wheel = pointer.z;

        // A held button needs no busy loop: its steps come with the ticks that end the wait.
        if (!port.frame_due() && !port.key_waiting()) port.wait();
    }
}

}  // namespace yolka
