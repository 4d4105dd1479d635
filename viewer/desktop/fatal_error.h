// How a failed start-up ends.
#ifndef YOLKA_VIEWER_FATAL_ERROR_H
#define YOLKA_VIEWER_FATAL_ERROR_H

#include <allegro.h>

namespace yolka {

// Shows the formatted message (at most 255 characters kept) and ends the process with -1.
// A null format ends it at once without a message.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace yolka

#endif
