// yolka-render: renders an XM song to a WAV file exactly as the output engine would play it.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels.h"
#include "offline_render.h"
#include "output_engine.h"
#include "player/player.h"
#include "settings.h"

namespace {

constexpr const char* usage_text =
    "usage: yolka-render SONG.xm OUT.wav [--seconds N]\n"
    "Renders the song to 44100 Hz 16-bit stereo WAV: once through (at most 20 minutes), or\n"
    "exactly N seconds.\n";

constexpr uint64_t longest_song_frames = 20ull * 60 * yolka::mix_rate;
// The WAV size fields are 32 bits wide.
constexpr uint64_t largest_wav_frames = (0xFFFFFFFFull - 36) / 4;

// File hooks on plain stdio.
void* file_open(const char* path) {
    return std::fopen(path, "rb");
}
void file_close(void* handle) {
    std::fclose(static_cast<FILE*>(handle));
}
int32_t file_read(void* buffer, int32_t size, void* handle) {
    if (size <= 0) return 0;
    return static_cast<int32_t>(
        std::fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(handle)));
}
void file_seek(void* handle, int32_t position, int32_t mode) {
    const int whence = mode == 0 ? SEEK_SET : mode == 1 ? SEEK_CUR : mode == 2 ? SEEK_END : -1;
    if (whence >= 0) std::fseek(static_cast<FILE*>(handle), position, whence);
}
int32_t file_tell(void* handle) {
    return static_cast<int32_t>(std::ftell(static_cast<FILE*>(handle)));
}

// Watches the song's row ticks to find where it first comes back to a row it has played,
// outside a pattern loop that is still repeating. Stands between fill_block and module_tick.
struct RepeatWatch {
    void (*tick)(Module*) = nullptr;
    uint64_t next_tick_frame = 0;  // where the coming tick starts
    bool repeated = false;
    uint64_t repeat_frame = 0;  // where the row tick of the repeated row starts
    std::bitset<256 * 256> played;
};
RepeatWatch watch;

bool pattern_loop_running(const Module& module) {
    const int used = std::clamp<int>(module.channel_count, 0, yolka::channel_limit);
    for (int i = 0; i < used; ++i) {
        if (yolka::channels[i].loop_count != 0) return true;
    }
    return false;
}

void watching_tick(Module* module) {
    const uint64_t start = watch.next_tick_frame;
    const bool row_tick = module->tick == 0;
    const bool in_loop = row_tick && pattern_loop_running(*module);
    watch.tick(module);
    // fill_block's own rule for the tick's length.
    watch.next_tick_frame += static_cast<uint64_t>(std::max(module->samples_per_tick, 1));
    if (!row_tick || watch.repeated) return;
    const size_t key = (static_cast<size_t>(module->order_position & 0xFF) << 8) |
                       static_cast<size_t>(module->row & 0xFF);
    if (watch.played[key] && !in_loop) {
        watch.repeated = true;
        watch.repeat_frame = start;
    }
    watch.played[key] = true;
}

void put_u16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put_u32(unsigned char* at, uint32_t value) {
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}

void wav_header(unsigned char* header, uint64_t frames) {
    const auto data_bytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 2);
    put_u32(header + 24, yolka::mix_rate);
    put_u32(header + 28, yolka::mix_rate * 4);
    put_u16(header + 32, 4);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_bytes);
}

bool write_samples(FILE* out, const int16_t* samples, size_t frames) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(samples, 4, frames, out) == frames;
    }
    unsigned char bytes[yolka::block_frames * 4];
    for (size_t i = 0; i < frames * 2; ++i) {
        put_u16(bytes + i * 2, static_cast<uint16_t>(samples[i]));
    }
    return std::fwrite(bytes, 4, frames, out) == frames;
}

int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

bool parse_seconds(const char* text, uint64_t& frames) {
    errno = 0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds < 0) {
        return false;
    }
    const double exact = std::floor(seconds * yolka::mix_rate);
    if (exact > static_cast<double>(largest_wav_frames)) return false;
    frames = static_cast<uint64_t>(exact);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* song_path = nullptr;
    const char* wav_path = nullptr;
    bool fixed_length = false;
    uint64_t wanted_frames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds") {
            if (fixed_length || i + 1 >= argc || !parse_seconds(argv[i + 1], wanted_frames)) {
                return usage();
            }
            fixed_length = true;
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else if (song_path == nullptr) {
            song_path = argv[i];
        } else if (wav_path == nullptr) {
            wav_path = argv[i];
        } else {
            return usage();
        }
    }
    if (song_path == nullptr || wav_path == nullptr) return usage();

    module_set_file_callbacks(file_open, file_close, file_read, file_seek, file_tell);
    Module* song = module_load(song_path, nullptr);
    if (song == nullptr) {
        std::fprintf(stderr, "yolka-render: cannot load the song %s\n", song_path);
        return 1;
    }
    FILE* out = std::fopen(wav_path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "yolka-render: cannot write %s: %s\n", wav_path, std::strerror(errno));
        module_free(song);
        return 1;
    }
    // Few large writes: the per-call cost of the file system is a fair share of a fast render.
    static char out_buffer[1 << 20];
    std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
    unsigned char header[44];
    wav_header(header, 0);
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;

    if (!yolka::offline_begin(*song)) {
        std::fprintf(stderr, "yolka-render: out of memory\n");
        std::fclose(out);
        module_free(song);
        return 1;
    }
    watch.tick = song->tick_callback;
    if (!fixed_length) song->tick_callback = watching_tick;

    const bool progress = isatty(STDERR_FILENO) == 1;
    const uint64_t limit = fixed_length ? wanted_frames : longest_song_frames;
    uint64_t written = 0;
    uint64_t blocks = 0;
    while (ok && written < limit) {
        const int16_t* block = yolka::offline_next_block();
        if (block == nullptr) {
            ok = false;
            break;
        }
        uint64_t end = std::min<uint64_t>(limit, written + yolka::block_frames);
        if (watch.repeated) end = std::min(end, std::max(written, watch.repeat_frame));
        ok = write_samples(out, block, static_cast<size_t>(end - written));
        written = end;
        if (watch.repeated) break;
        if (progress && ++blocks % 50 == 0) {
            std::fprintf(stderr, "\r%7.1f s  order %3d  row %3d",
                         static_cast<double>(written) / yolka::mix_rate, song->order_position,
                         song->row);
        }
    }
    if (progress) std::fputc('\n', stderr);
    song->tick_callback = watch.tick;
    yolka::offline_end();

    wav_header(header, written);
    ok = ok && std::fseek(out, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, sizeof header, out) == sizeof header;
    ok = std::fclose(out) == 0 && ok;
    module_free(song);
    if (!ok) {
        std::fprintf(stderr, "yolka-render: cannot write %s\n", wav_path);
        return 1;
    }
    return 0;
}
