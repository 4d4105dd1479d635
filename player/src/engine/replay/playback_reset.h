// Puts the voice pool, the song's playback fields and its channels back to the start of a song.
#ifndef YOLKA_PLAYER_PLAYBACK_RESET_H
#define YOLKA_PLAYER_PLAYBACK_RESET_H

#include "engine.h"
#include "player/player.h"

namespace yolka {

// reset_playback(Engine&) is declared with the Engine. This one makes `module` the song of the
// module layer's default instance and resets it, as every playback of the greeting starts, live
// or offline.
void reset_playback(Module& module);

// A voice as playback starts: silent, at its index in the pool.
inline void reset_voice(MixVoice& voice, int index) {
    voice = MixVoice{};
    voice.index = index;
    voice.increment = 1;
}

}  // namespace yolka

#endif
