// Lets the graphics library's input thread sleep less precisely than the rest of the program.
#ifndef YOLKA_VIEWER_RELAXED_TIMERS_H
#define YOLKA_VIEWER_RELAXED_TIMERS_H

#include <chrono>

namespace yolka {

// While one lives, threads that the calling thread starts may have each timed sleep stretched by
// up to `slack`, so the system can serve their wake-ups together with others instead of one by
// one; they keep that for good. The calling thread gets its own precision back at the end.
//
// Allegro's X input thread sleeps one millisecond at a time to act every 10 ms; left precise, its
// thousand wake-ups a second cost the idle greeting more than everything else it does.
class RelaxedTimers {
  public:
    explicit RelaxedTimers(std::chrono::milliseconds slack);
    ~RelaxedTimers();
    RelaxedTimers(const RelaxedTimers&) = delete;
    RelaxedTimers& operator=(const RelaxedTimers&) = delete;

  private:
    unsigned long previous_ = 0;
};

}  // namespace yolka

#endif
