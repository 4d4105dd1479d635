// yolka-render: renders an XM, MOD, S3M or IT song to a WAV file through the player library, or
// describes it.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yolka/yolka.h"

namespace {

constexpr const char* usage_text =
    "usage: yolka-render SONG OUT.wav [--seconds N] [--rate HZ] [--separation PERCENT]\n"
    "                    [--rules tracker|greeting]\n"
    "       yolka-render SONG --info [--rate HZ]\n"
    "       yolka-render --help | --version\n"
    "Renders the song to 16-bit stereo WAV (OUT.wav \"-\": standard output) at HZ frames a\n"
    "second (8000..192000, default 44100): once through (at most 20 minutes), or exactly N\n"
    "seconds. SONG is an XM, MOD, S3M or IT file (known by its content). --separation sets\n"
    "the stereo separation, 0 (mono) to 200 (default 100: the song's own panning). --rules\n"
    "greeting plays XM by the greeting's rules instead of FastTracker 2's (tracker, the\n"
    "default). --info prints what the song is, as JSON, instead.\n";

constexpr int64_t longest_song_seconds = 20 * 60;
// The WAV size fields are 32 bits wide.
constexpr uint64_t largest_wav_frames = (0xFFFFFFFFull - 36) / 4;

void put_u16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}
void put_u32(unsigned char* at, uint32_t value) {
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}

void wav_header(unsigned char* header, uint64_t frames, uint32_t rate) {
    const auto data_bytes = static_cast<uint32_t>(frames * 4);
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);  // PCM
    put_u16(header + 22, 2);
    put_u32(header + 24, rate);
    put_u32(header + 28, rate * 4);
    put_u16(header + 32, 4);
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_bytes);
}

bool write_samples(FILE* out, const int16_t* samples, size_t frames) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(samples, 4, frames, out) == frames;
    }
    std::vector<unsigned char> bytes(frames * 4);
    for (size_t i = 0; i < frames * 2; ++i) {
        put_u16(bytes.data() + i * 2, static_cast<uint16_t>(samples[i]));
    }
    return std::fwrite(bytes.data(), 4, frames, out) == frames;
}

int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

bool parse_seconds(const char* text, double& seconds) {
    errno = 0;
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(seconds) && seconds >= 0;
}

bool parse_rate(const char* text, int& rate) {
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0) return false;
    if (value < YOLKA_MIN_RATE || value > YOLKA_MAX_RATE) return false;
    rate = static_cast<int>(value);
    return true;
}

// A JSON string; bytes above 127 (old trackers wrote 8-bit code pages) as the Latin-1
// characters of the same number.
std::string json_string(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

void print_info(yolka_player* player) {
    yolka_song_info info;
    yolka_get_song_info(player, &info);
    std::printf("{\n  \"title\": %s,\n  \"format\": \"%s\",\n  \"tracker\": %s,\n",
                json_string(info.title).c_str(), yolka_song_format(player),
                json_string(info.tracker).c_str());
    std::printf("  \"warning\": %s,\n", json_string(yolka_song_warning(player)).c_str());
    std::printf("  \"channels\": %d,\n  \"orders\": %d,\n  \"restart_order\": %d,\n", info.channels,
                info.orders, info.restart_order);
    std::printf("  \"patterns\": %d,\n  \"frequency_table\": \"%s\",\n", info.patterns,
                info.frequency_table == YOLKA_FREQUENCIES_LINEAR ? "linear" : "amiga");
    std::printf("  \"initial_speed\": %d,\n  \"initial_bpm\": %d,\n", info.initial_speed,
                info.initial_bpm);
    std::printf("  \"pass_ms\": %lld,\n  \"duration_ms\": %lld,\n  \"sample_rate\": %d,\n",
                static_cast<long long>(info.pass_ms), static_cast<long long>(info.duration_ms),
                info.sample_rate);
    std::printf("  \"samples\": %d,\n  \"instruments\": [", info.samples);
    for (int i = 0; i < info.instruments; ++i) {
        std::printf("%s\n    {\"name\": %s, \"samples\": [", i == 0 ? "" : ",",
                    json_string(yolka_instrument_name(player, i)).c_str());
        const int count = yolka_instrument_sample_count(player, i);
        for (int j = 0; j < count; ++j) {
            std::printf("%s%s", j == 0 ? "" : ", ",
                        json_string(yolka_sample_name(player, i, j)).c_str());
        }
        std::printf("]}");
    }
    std::printf("%s]\n}\n", info.instruments > 0 ? "\n  " : "");
}

// Why a song did not load, in words that name the file.
void report_load_failure(const char* path, yolka_status status) {
    if (status == YOLKA_ERROR_OPEN) {
        FILE* probe = std::fopen(path, "rb");
        const char* why = probe == nullptr ? std::strerror(errno) : "Is a directory";
        if (probe != nullptr) std::fclose(probe);
        std::fprintf(stderr, "yolka-render: cannot open %s: %s\n", path, why);
    } else if (status == YOLKA_ERROR_FORMAT) {
        std::fprintf(stderr, "yolka-render: %s is not an XM, MOD, S3M or IT file\n", path);
    } else {
        std::fprintf(stderr, "yolka-render: cannot load %s: %s\n", path, yolka_status_text(status));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* song_path = nullptr;
    const char* wav_path = nullptr;
    bool fixed_length = false;
    bool info = false;
    bool rate_given = false;
    int separation = -1;
    int rules = -1;
    double seconds = 0;
    int rate = YOLKA_DEFAULT_RATE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage_text, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--version") {
            std::printf("yolka-render %s\n", yolka_version());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--seconds") {
            if (fixed_length || i + 1 >= argc || !parse_seconds(argv[i + 1], seconds)) {
                return usage();
            }
            fixed_length = true;
            ++i;
        } else if (arg == "--rate") {
            if (rate_given || i + 1 >= argc || !parse_rate(argv[i + 1], rate)) return usage();
            rate_given = true;
            ++i;
        } else if (arg == "--separation") {
            char* end = nullptr;
            const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : -1;
            if (separation >= 0 || end == argv[i + 1] || *end != '\0' || value < 0 || value > 200) {
                return usage();
            }
            separation = static_cast<int>(value);
            ++i;
        } else if (arg == "--rules") {
            const std::string value = i + 1 < argc ? argv[i + 1] : "";
            if (rules >= 0 || (value != "tracker" && value != "greeting")) return usage();
            rules = value == "greeting" ? YOLKA_RULES_GREETING : YOLKA_RULES_TRACKER;
            ++i;
        } else if (arg == "--info") {
            if (info) return usage();
            info = true;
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
    if (song_path == nullptr ||
        (info ? wav_path != nullptr || fixed_length : wav_path == nullptr)) {
        return usage();
    }
    uint64_t wanted_frames = 0;
    if (fixed_length) {
        const double exact = std::floor(seconds * rate);
        if (exact > static_cast<double>(largest_wav_frames)) return usage();
        wanted_frames = static_cast<uint64_t>(exact);
    }

    // A fixed length plays on through the song's loops.
    const yolka_options options{rate, fixed_length ? -1 : 0};
    yolka_status status = YOLKA_OK;
    yolka_player* player = yolka_load_file(song_path, &options, &status);
    if (player == nullptr) {
        report_load_failure(song_path, status);
        return 1;
    }
    if (separation >= 0) yolka_set_stereo_separation(player, separation);
    if (rules >= 0 && yolka_set_replay_rules(player, static_cast<yolka_rules>(rules)) != YOLKA_OK) {
        std::fprintf(stderr, "yolka-render: %s: %s\n", song_path,
                     yolka_status_text(YOLKA_ERROR_MEMORY));
        yolka_free(player);
        return 1;
    }
    if (info) {
        print_info(player);
        yolka_free(player);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // The length goes in the header first, so that the file can be a pipe.
    uint64_t frames = wanted_frames;
    if (!fixed_length) {
        yolka_position end;
        yolka_seek_ms(player, INT64_MAX);
        yolka_get_position(player, &end);
        frames = std::min<uint64_t>(static_cast<uint64_t>(end.frame),
                                    static_cast<uint64_t>(longest_song_seconds) * rate);
        yolka_seek_ms(player, 0);
    }

    const bool to_stdout = std::strcmp(wav_path, "-") == 0;
    FILE* out = to_stdout ? stdout : std::fopen(wav_path, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "yolka-render: cannot write %s: %s\n", wav_path, std::strerror(errno));
        yolka_free(player);
        return 1;
    }
    // Few large writes: the per-call cost of the file system is a fair share of a fast render.
    static char out_buffer[1 << 20];
    std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
    unsigned char header[44];
    wav_header(header, frames, static_cast<uint32_t>(rate));
    bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;

    const bool progress = isatty(STDERR_FILENO) == 1;
    std::vector<int16_t> chunk(4096 * 2);
    uint64_t written = 0;
    uint64_t shown_second = 0;
    while (ok && written < frames) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(frames - written, 4096));
        const size_t got = yolka_render_s16(player, chunk.data(), want);
        ok = got == want && write_samples(out, chunk.data(), got);
        written += got;
        if (progress && written / static_cast<uint64_t>(rate) != shown_second) {
            shown_second = written / static_cast<uint64_t>(rate);
            yolka_position at;
            yolka_get_position(player, &at);
            std::fprintf(stderr, "\r%7.1f s  order %3d  row %3d",
                         static_cast<double>(written) / rate, at.order, at.row);
        }
    }
    if (progress) std::fputc('\n', stderr);
    ok = (to_stdout ? std::fflush(out) == 0 : std::fclose(out) == 0) && ok;
    yolka_free(player);
    if (!ok) {
        std::fprintf(stderr, "yolka-render: cannot write %s\n",
                     to_stdout ? "to standard output" : wav_path);
        return 1;
    }
    return 0;
}
