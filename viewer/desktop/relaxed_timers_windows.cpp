#include "relaxed_timers.h"

namespace yolka {

// Allegro's Windows port waits for its input events instead of polling for them; Windows
// batches timed waits to its own tick anyway.
RelaxedTimers::RelaxedTimers(std::chrono::milliseconds) {}

RelaxedTimers::~RelaxedTimers() = default;

}  // namespace yolka
