#include "fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace yolka {

void fatal_error(const char* format, ...) {
    if (!format) std::exit(-1);
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    allegro_message("%s", message);
    std::exit(-1);
}

void* datafile_object(const DATAFILE* datafile, int index, int type) {
    if (!datafile || index < 0) return nullptr;
    // Walk up to the index so a short datafile's end marker is never passed.
    for (int i = 0; i <= index; ++i) {
        if (datafile[i].type == DAT_END) return nullptr;
    }
    return datafile[index].type == type ? datafile[index].dat : nullptr;
}

}  // namespace yolka
