#include <sys/prctl.h>

#include "relaxed_timers.h"

namespace yolka {

// Timer slack is inherited by new threads; a system without it just keeps precise sleeps.
RelaxedTimers::RelaxedTimers(std::chrono::milliseconds slack) {
#ifdef PR_SET_TIMERSLACK
    const int current = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (current < 0) return;
    previous_ = static_cast<unsigned long>(current);
    const auto nanoseconds = std::chrono::nanoseconds(slack).count();
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(nanoseconds), 0, 0, 0);
#else
    (void)slack;
#endif
}

RelaxedTimers::~RelaxedTimers() {
#ifdef PR_SET_TIMERSLACK
    if (previous_ != 0) prctl(PR_SET_TIMERSLACK, previous_, 0, 0, 0);
#endif
}

}  // namespace yolka
