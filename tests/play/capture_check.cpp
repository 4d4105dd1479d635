// Compares what yolka-play played (SDL's disk driver: raw 16-bit stereo, native order) with the
// library's pull render of the same song at the same rate.
//
//   capture_check exact CAPTURE SONG RATE SECONDS [GAIN]
//                                                   the render's first SECONDS (or the whole
//                                                   song, if it is shorter), and nothing else;
//                                                   rendered at GAIN (default 1)
//   capture_check gap CAPTURE SONG RATE MIN_MS      the render with one stretch of silence of
//                                                   at least MIN_MS put in (a pause)
//   capture_check jump CAPTURE SONG RATE JUMP_MS    the render, skipping forward JUMP_MS
//                                                   (within a millisecond) once (a seek)
//
// The device plays silence before the song starts and after it stops; that is left out. At
// least a second of the song must be compared after the pause or the seek. Prints what it
// found; exit 0 when the capture is as described, 1 when not, 2 for bad arguments.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "yolka/yolka.h"

namespace {

using Frames = std::vector<uint32_t>;  // one stereo frame as 4 bytes

Frames read_capture(const char* path) {
    Frames frames;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return frames;
    uint32_t chunk[16384];
    size_t got;
    while ((got = std::fread(chunk, 4, 16384, file)) > 0)
        frames.insert(frames.end(), chunk, chunk + got);
    std::fclose(file);
    return frames;
}

Frames render(const char* song_path, int rate, size_t frames, float gain) {
    yolka_options options{rate, 0};
    yolka_status status = YOLKA_OK;
    yolka_player* song = yolka_load_file(song_path, &options, &status);
    if (song == nullptr) {
        std::fprintf(stderr, "capture_check: %s: %s\n", song_path, yolka_status_text(status));
        std::exit(2);
    }
    if (yolka_set_gain(song, gain) != YOLKA_OK) {
        std::fprintf(stderr, "capture_check: bad gain %g\n", static_cast<double>(gain));
        std::exit(2);
    }
    Frames out(frames);
    const size_t got = yolka_render_s16(song, reinterpret_cast<int16_t*>(out.data()), frames);
    out.resize(got);
    yolka_free(song);
    return out;
}

size_t leading_silence(const Frames& frames, size_t from = 0) {
    size_t at = from;
    while (at < frames.size() && frames[at] == 0) ++at;
    return at - from;
}

// Frames from capture[c] and render[r] on that agree.
size_t agreeing(const Frames& capture, size_t c, const Frames& reference, size_t r) {
    size_t n = 0;
    while (c + n < capture.size() && r + n < reference.size() && capture[c + n] == reference[r + n])
        ++n;
    return n;
}

bool silent_to_end(const Frames& frames, size_t from) {
    return leading_silence(frames, from) == frames.size() - std::min(from, frames.size());
}

int fail(const char* what) {
    std::fprintf(stderr, "capture_check: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fputs("usage: capture_check exact|gap|jump CAPTURE SONG RATE VALUE [GAIN]\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    const int rate = std::atoi(argv[4]);
    const double value = std::atof(argv[5]);
    const Frames capture = read_capture(argv[2]);
    if (capture.empty()) return fail("the capture is empty or missing");

    const size_t wanted = mode == "exact"
                              ? static_cast<size_t>(value * rate)
                              : capture.size() + static_cast<size_t>(value * rate / 1000) + rate;
    const float gain = argc == 7 ? std::strtof(argv[6], nullptr) : 1.0f;
    const Frames reference = render(argv[3], rate, wanted, gain);
    const size_t song_silence = leading_silence(reference);
    const size_t capture_silence = leading_silence(capture);
    if (song_silence == reference.size()) return fail("the render is silent");
    if (capture_silence < song_silence)
        return fail("the capture starts with sound the render lacks");
    const size_t start = capture_silence - song_silence;  // where the song starts in the capture
    const size_t first = agreeing(capture, start, reference, 0);
    std::printf("song starts at capture frame %zu; first %zu frames agree\n", start, first);

    if (mode == "exact") {
        if (first != reference.size()) return fail("the capture differs from the render");
        if (!silent_to_end(capture, start + first)) return fail("sound after the song's end");
        std::printf("exact: %zu frames equal\n", first);
        return 0;
    }
    const size_t at = start + first;                  // where the capture departs from the render
    const size_t second = static_cast<size_t>(rate);  // at least this much after the change
    if (mode == "gap") {
        const size_t gap = leading_silence(capture, at);
        const size_t after = agreeing(capture, at + gap, reference, first);
        std::printf("gap: %zu silent frames after render frame %zu, then %zu agree\n", gap, first,
                    after);
        if (gap * 1000 < static_cast<size_t>(value * rate))
            return fail("no silence as long as asked");
        if (after < second) return fail("the song does not go on where it paused");
        if (!silent_to_end(capture, at + gap + after)) return fail("the capture departs again");
        return 0;
    }
    if (mode == "jump") {
        const auto jump = static_cast<long>(value * rate / 1000);
        const long slack = rate / 1000 + 1;
        for (long k = std::max(0L, jump - slack); k <= jump + slack; ++k) {
            const size_t to = first + static_cast<size_t>(k);
            const size_t after = agreeing(capture, at, reference, to);
            if (after >= second && silent_to_end(capture, at + after)) {
                std::printf("jump: from render frame %zu to %zu (%ld frames), then %zu agree\n",
                            first, to, k, after);
                return 0;
            }
        }
        return fail("the capture does not go on at the render's point the seek aimed at");
    }
    std::fputs("capture_check: unknown mode\n", stderr);
    return 2;
}
