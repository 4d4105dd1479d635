// How the frame loop sleeps until there is something to do: the timer and the input callbacks
// wake it, from whatever thread the library runs them on.
#ifndef YOLKA_VIEWER_LOOP_WAKEUP_H
#define YOLKA_VIEWER_LOOP_WAKEUP_H

#include <condition_variable>
#include <mutex>

namespace yolka {

class LoopWakeup {
  public:
    // Wakes the waiter, or makes its next wait return at once. Not for signal handlers.
    void notify();
    // Blocks until notify has been called since the last wait returned.
    void wait();

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool notified_ = false;
};

extern LoopWakeup loop_wakeup;

}  // namespace yolka

#endif
