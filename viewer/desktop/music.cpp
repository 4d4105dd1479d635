#include "music.h"

#include <atomic>
#include <cstdlib>

#include "mem_file.h"

namespace yolka {

namespace {

std::atomic<Module*> playing_song{nullptr};

}  // namespace

bool music_start() {
    module_set_file_callbacks(mem_file_open, mem_file_close, mem_file_read, mem_file_seek,
                              mem_file_tell);
    Module* song = module_load("summer.xm", nullptr);
    if (!song) return false;
    // Without a sound device the greeting simply runs silent.
    module_play(song);
    playing_song.store(song);
    // Whatever calls exit() (a library giving up, too) meets no mixer thread still joinable.
    static const bool stop_at_exit = std::atexit([] { music_stop(); }) == 0;
    (void)stop_at_exit;
    return true;
}

void music_stop() {
    Module* song = playing_song.exchange(nullptr);
    if (!song) return;
    // Playback ends before the song goes: the mixer thread must be gone before anything it
    // reads is released, and before the process may end.
    module_stop(song);
    module_free(song);
}

}  // namespace yolka
