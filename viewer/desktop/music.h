// Starting the song before anything else and stopping it first at shutdown.
#ifndef YOLKA_VIEWER_MUSIC_H
#define YOLKA_VIEWER_MUSIC_H

#include "player/player.h"

namespace yolka {

// Lends the player the memory file hooks, loads "summer.xm" and starts playing it.
// False when the song does not load; then nothing plays.
bool music_start();

// Stops the playback and releases the song. Every way out of the process calls it, from
// whichever thread; the first call does the work, later ones return at once.
void music_stop();

}  // namespace yolka

#endif
