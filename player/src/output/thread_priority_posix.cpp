// The mixer thread's priority on Linux and other POSIX systems.
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "output_engine.h"

namespace yolka {

ThreadPriority raise_thread_priority() {
#ifdef PR_SET_TIMERSLACK
    // The ring holds two seconds, so a 5 ms pause that ends up to 10 ms late costs nothing, and it
    // lets the system serve this thread's wake-ups together with others (Windows' Sleep already
    // rounds up to its own tick). Real-time threads are never delayed this way.
    prctl(PR_SET_TIMERSLACK, 10'000'000UL, 0, 0, 0);
#endif
    // Modest, to stay below sound servers and kernel threads.
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
        return ThreadPriority::realtime;
    }
    const auto tid = static_cast<id_t>(gettid());
    for (const int nice_value : {-10, -5}) {
        if (setpriority(PRIO_PROCESS, tid, nice_value) == 0) return ThreadPriority::raised;
    }
    return ThreadPriority::normal;
}

}  // namespace yolka
