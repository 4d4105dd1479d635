// The mixer thread's priority on Windows: time-critical, which every process may ask for.
#include <windows.h>

#include "output_engine.h"

namespace yolka {

ThreadPriority raise_thread_priority() {
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
        return ThreadPriority::realtime;
    }
    return ThreadPriority::normal;
}

}  // namespace yolka
