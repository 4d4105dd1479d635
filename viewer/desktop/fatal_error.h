// How a failed start-up ends, and the safe lookup of datafile objects it guards.
#ifndef YOLKA_VIEWER_FATAL_ERROR_H
#define YOLKA_VIEWER_FATAL_ERROR_H

#include <allegro.h>

namespace yolka {

// Shows the formatted message (at most 255 characters kept) and ends the process with -1.
// A null format ends it at once without a message.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The datafile object at index when it exists and is of the given kind, else null. Safe for a
// datafile that holds fewer objects than index + 1.
void* datafile_object(const DATAFILE* datafile, int index, int type);

}  // namespace yolka

#endif
