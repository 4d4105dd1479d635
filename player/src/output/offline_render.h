// Rendering a song without a device or a thread, through the output engine's own block fill,
// so that what comes out is frame for frame what the device would receive.
#ifndef YOLKA_PLAYER_OFFLINE_RENDER_H
#define YOLKA_PLAYER_OFFLINE_RENDER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/player.h"

namespace yolka {

// Stops any playback and starts the song from its beginning, as module_play does, but without
// a device. False when out of memory. module_stop (or offline_end) ends the render.
bool offline_begin(Module& module);
// Fills the next block and returns its block_frames stereo frames, valid until the next call.
// Null when no render is under way.
const int16_t* offline_next_block();
// Writes the next `frames` stereo frames into `out` (frames * 2 samples), continuing a block
// left part-used by the previous call. Returns the frames written.
size_t offline_render(int16_t* out, size_t frames);
void offline_end();

// The whole thing at once: the song's first `frames` frames. Empty when out of memory.
std::vector<int16_t> render_song(Module& module, size_t frames);

}  // namespace yolka

#endif
