/*
 * Pulls blocks from the output engine on the caller's own thread and cuts them to whatever lengths
 * are asked for. offline_begin comes first, then the reads, then offline_end. The current block
 * and the frames used of it are kept at file level, so there is one render at a time.
 */
#include "offline_render.h"

#include <algorithm>
#include <cstring>

#include "output_engine.h"
#include "playback_reset.h"

namespace yolka {
namespace {

const int16_t* current_block = nullptr;
int32_t used_frames = 0;  // of current_block

}  // namespace

bool offline_begin(Module& module) {
    current_block = nullptr;
    used_frames = 0;
    if (!attach_song(module)) return false;
    reset_playback(module);
    return true;
}

const int16_t* offline_next_block() {
    const int16_t* ring = pcm_ring_data();
    if (ring == nullptr || playing_module() == nullptr) return nullptr;
    // Taken before the fill, because fill_block moves write_block on and the result must point at
    // the block just written.
    const int32_t b = write_block.load(std::memory_order_relaxed);
    fill_block();
    return ring + static_cast<size_t>(b) * block_frames * 2;
}

size_t offline_render(int16_t* out, size_t frames) {
    size_t written = 0;
    while (written < frames) {
        // With 884-frame blocks, a request for 1000 frames takes 884 from one block and 116 from
        // the next; the following call resumes at frame 116.
        if (current_block == nullptr || used_frames == block_frames) {
            current_block = offline_next_block();
            used_frames = 0;
            if (current_block == nullptr) break;
        }
        const size_t run =
            std::min(frames - written, static_cast<size_t>(block_frames - used_frames));
        std::memcpy(out + written * 2, current_block + static_cast<size_t>(used_frames) * 2,
                    run * 2 * sizeof(int16_t));
        written += run;
        used_frames += static_cast<int32_t>(run);
    }
    return written;
}

void offline_end() {
    current_block = nullptr;
    used_frames = 0;
    if (Module* song = playing_module()) module_stop(song);
}

std::vector<int16_t> render_song(Module& module, size_t frames) {
    std::vector<int16_t> out;
    if (!offline_begin(module)) return out;
    out.resize(frames * 2);
    out.resize(offline_render(out.data(), frames) * 2);
    offline_end();
    return out;
}

}  // namespace yolka
