#include "music.h"

#include "mem_file.h"

namespace yolka {

Module* music_start() {
    module_set_file_callbacks(mem_file_open, mem_file_close, mem_file_read, mem_file_seek,
                              mem_file_tell);
    Module* song = module_load("summer.xm", nullptr);
    if (!song) return nullptr;
    // Without a sound device the greeting simply runs silent.
    module_play(song);
    return song;
}

void music_stop(Module* song) {
    // Playback ends before the song goes: the mixer thread must be gone before anything it
    // reads is released, and before the process may end.
    module_stop(song);
    module_free(song);
}

}  // namespace yolka
