// Puts the voice pool, the song's playback fields and its channels back to the start of a song.
#ifndef YOLKA_PLAYER_PLAYBACK_RESET_H
#define YOLKA_PLAYER_PLAYBACK_RESET_H

#include "player/player.h"

namespace yolka {

// The resets that start every playback, live or offline: ramp length, all 256 voices, the song's
// playback fields (with set_bpm at the default tempo), and the song's channels bound to voices.
void reset_playback(Module& module);

}  // namespace yolka

#endif
