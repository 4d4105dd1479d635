// Starting the song before anything else and stopping it first at shutdown.
#ifndef YOLKA_VIEWER_MUSIC_H
#define YOLKA_VIEWER_MUSIC_H

#include "player/player.h"

namespace yolka {

// Lends the player the memory file hooks, loads "summer.xm" and starts playing it.
// Null when the song does not load; then nothing plays.
Module* music_start();

// Stops the playback and releases the song.
void music_stop(Module* song);

}  // namespace yolka

#endif
