#include "fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "music.h"

namespace yolka {

namespace {

// The music plays on while the message is shown. Then it is stopped, so no mixer thread is left
// for the end of the process to meet; the library is shut down by hand and the process ends at
// once, without the static destructors that exit() would run.
[[noreturn]] void end_process() {
    music_stop();
    std::fflush(nullptr);
    allegro_exit();
    std::_Exit(-1);
}

}  // namespace

void fatal_error(const char* format, ...) {
    if (!format) end_process();
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    allegro_message("%s", message);
    end_process();
}

}  // namespace yolka
