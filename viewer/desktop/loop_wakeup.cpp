/*
 * Pairs a flag with a condition variable, so a notify that comes before the wait is kept, and
 * several count as one.
 */
#include "loop_wakeup.h"

namespace yolka {

LoopWakeup loop_wakeup;

void LoopWakeup::notify() {
    {
        std::lock_guard lock(mutex_);
        notified_ = true;
    }
    woken_.notify_one();
}

void LoopWakeup::wait() {
    std::unique_lock lock(mutex_);
    woken_.wait(lock, [this] { return notified_; });
    notified_ = false;
}

}  // namespace yolka
