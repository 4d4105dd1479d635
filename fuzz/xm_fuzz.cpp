// Feeds arbitrary bytes to the song loader, then plays what loads for a few hundred ticks through
// the replay engine and the mixer, and frees it. Odd-sized inputs load through a sample-loading
// callback, so both ways of filling samples are explored.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer.h"
#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"

namespace {

const uint8_t* input = nullptr;
int32_t input_size = 0;
int32_t position = 0;
bool open_now = false;

void* open(const char*) {
    position = 0;
    open_now = true;
    return &position;
}
void close(void*) {
    open_now = false;
}
int32_t read(void* buffer, int32_t size, void*) {
    const int32_t n = std::clamp(input_size - position, 0, std::max(size, 0));
    if (n > 0) std::memcpy(buffer, input + position, static_cast<size_t>(n));
    position += n;
    return n;
}
void seek(void*, int32_t offset, int32_t mode) {
    int64_t p = position;
    if (mode == 0) p = offset;
    if (mode == 1) p += offset;
    if (mode == 2) p = static_cast<int64_t>(input_size) + offset;
    position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, input_size));
}
int32_t tell(void*) {
    return position;
}

void fill_samples(void* buffer, uint32_t byte_count, int32_t, int32_t instrument, int32_t sample) {
    auto* b = static_cast<uint8_t*>(buffer);
    for (uint32_t k = 0; k < byte_count; ++k)
        b[k] = static_cast<uint8_t>(k * 37 + static_cast<uint32_t>(instrument) * 11 +
                                    static_cast<uint32_t>(sample));
}

constexpr int ticks = 200;
constexpr int frames_per_tick = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    input = data;
    input_size = static_cast<int32_t>(size);
    module_set_file_callbacks(open, close, read, seek, tell);
    Module* module = module_load("fuzz.xm", size % 2 ? fill_samples : nullptr);
    if (open_now) __builtin_trap();  // the handle must be closed whatever happened
    if (!module) return 0;

    yolka::reset_playback(*module);
    static float mix[2 * frames_per_tick];
    for (int t = 0; t < ticks; ++t) {
        module->tick_callback(module);
        const int frames = std::clamp(module->samples_per_tick, 1, frames_per_tick);
        std::memset(mix, 0, sizeof mix);
        yolka::mix_voices(mix, frames);
    }
    module_free(module);
    return 0;
}
