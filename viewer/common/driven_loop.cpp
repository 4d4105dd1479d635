#include "driven_loop.h"

#include <utility>

namespace yolka {

DrivenLoop::DrivenLoop(Greeting& greeting) : greeting_(greeting), loop_(*this, greeting.panel) {}

void DrivenLoop::tick() {
    ++ticks_;
    due_ = true;
    run();
}

void DrivenLoop::key(int scancode) {
    keys_.push_back(scancode);
    run();
}

void DrivenLoop::pointer(int x, int y, int buttons) {
    pointer_.x = x;
    pointer_.y = y;
    pointer_.buttons = buttons;
    run();
}

void DrivenLoop::wheel(int notches) {
    // Allegro counts away from the user.
    pointer_.z -= notches;
    run();
}

bool DrivenLoop::take_window_changed() {
    return std::exchange(window_changed_, false);
}

void DrivenLoop::run() {
    if (ended_) return;
    // As the desktop's loop runs after a wake-up: until nothing is due and no key waits.
    do {
        if (!loop_.pass()) {
            ended_ = true;
            return;
        }
    } while (!loop_.idle());
}

bool DrivenLoop::take_frame_due() {
    return std::exchange(due_, false);
}

std::optional<int> DrivenLoop::read_key() {
    if (keys_.empty()) return std::nullopt;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

void DrivenLoop::compose() {
    compose_frame(greeting_, greeting_.back_buffer);
    ++frames_;
}

}  // namespace yolka
