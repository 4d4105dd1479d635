// Feeds arbitrary bytes to the player one of two ways. Through the module layer: the song loader
// reads them through file hooks (every other input with a sample-loading callback, so both ways
// of filling samples are explored), a few hundred ticks play through the replay engine and the
// mixer, and the song is freed. Through the library interface: loaded from memory (with the walk
// that finds its duration), described, rendered, sought by time and by order and row, and freed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mixer.h"
#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"
#include "yolka/yolka.h"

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

// Songs whose first pass is longer than this are sought only within it: a seek plays the song
// silently up to its target, and far targets would leave the minute few inputs.
constexpr int64_t seek_reach_ms = 2000;

void through_the_library(const uint8_t* data, size_t size) {
    // The lowest rate keeps silent runs short; a few inputs try others.
    const int rate = size % 5 == 0 ? 44100 : size % 5 == 1 ? 192000 : 8000;
    const yolka_options options{rate, static_cast<int>(size % 3) - 1};
    yolka_player* player = yolka_load_memory(data, size, &options, nullptr);
    if (player == nullptr) return;
    static int16_t s16[2 * 600];
    static float f32[2 * 600];
    yolka_render_s16(player, s16, 600);
    const uint8_t first = size > 0 ? data[0] : 0;
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    yolka_set_channel_mute(player, first % 40, 1);
    yolka_set_gain(player, static_cast<float>(last) / 64.0f);
    // Anywhere in the first seconds, past the end of a shorter song too.
    yolka_seek_ms(player, (seek_reach_ms + 500) * first / 255 + last);
    yolka_render_f32(player, f32, 600);
    // Any order and row of a short song (most are rejected); the first rows of a longer one.
    const bool short_song = info.pass_ms >= 0 && info.pass_ms <= seek_reach_ms;
    yolka_seek_order_row(player, short_song ? first % 8 : 0, short_song ? last % 70 : last % 4);
    yolka_render_s16(player, s16, 600);
    yolka_position position;
    yolka_get_position(player, &position);
    for (int i = 0; i < info.instruments; ++i) {
        if (yolka_instrument_name(player, i) == nullptr) __builtin_trap();
        for (int j = 0; j < yolka_instrument_sample_count(player, i); ++j) {
            if (yolka_sample_name(player, i, j) == nullptr) __builtin_trap();
        }
    }
    yolka_free(player);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    // Each input takes one of the two ways into the player, by its size (as the mutations change
    // sizes, the fuzzer explores both): the library, or the module layer through file hooks.
    if (size % 4 >= 2) {
        through_the_library(data, size);
        return 0;
    }
    input = data;
    input_size = static_cast<int32_t>(size);
    module_set_file_callbacks(open, close, read, seek, tell);
    Module* module = module_load("fuzz.xm", size % 4 == 1 ? fill_samples : nullptr);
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
