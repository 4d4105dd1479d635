// Compares what a sound server recorded while the greeting played under Wine with the offline
// render of the same song. Both are raw 16-bit stereo at 44100 Hz.
//
// Wine's sound path does not deliver every frame: when its feeding thread falls behind, the sound
// server plays silence, and Wine may then skip ahead to keep time. So the recording is walked as
// runs that each equal the render exactly, frame for frame. Between two runs the recording may
// hold only silence (at most 1 s), and the song must go on from where it stopped or up to 2 s
// later (the ring's length), never back: different music, a repeated stretch or a stale lap of
// the ring fails. Then each 2-second block of the render (the ring's own blocks) that lies
// wholly inside one run counts as compared; at least MIN_BLOCKS must.
//
// usage: capture_compare RECORDED.raw RENDER.raw MIN_BLOCKS
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

constexpr long block_frames = 88400;  // two seconds, as the output ring's length
// Frames that must agree to take up the song again: 64 samples of 16 bits that match by chance
// nowhere in two seconds of music. Wine may deliver as little as a few milliseconds between
// two silences.
constexpr long probe_frames = 32;
constexpr long key_frames = 8;
constexpr long max_silence = 44100;
constexpr long max_skip = block_frames;

using Frames = std::vector<uint32_t>;  // one stereo frame as 32 bits: equal or not

bool read_raw(const char* path, Frames& frames) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    uint32_t chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 4, 16384, file)) > 0)
        frames.insert(frames.end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}

uint64_t key_at(const Frames& frames, long at) {
    uint64_t key = 1469598103934665603ull;
    for (long i = 0; i < key_frames; ++i)
        key = (key ^ frames[static_cast<size_t>(at + i)]) * 1099511628211ull;
    return key;
}

struct Run {
    long start, end;  // recorded frames [start, end)
    long song;        // the render frame at `start`
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: capture_compare RECORDED.raw RENDER.raw MIN_BLOCKS\n");
        return 2;
    }
    Frames rec, render;
    if (!read_raw(argv[1], rec) || !read_raw(argv[2], render)) {
        std::fprintf(stderr, "cannot read the streams\n");
        return 2;
    }
    const long min_blocks = std::atol(argv[3]);
    const long rec_size = static_cast<long>(rec.size());
    const long render_size = static_cast<long>(render.size());

    // Where each stretch of the render starts, by its first frames.
    std::unordered_multimap<uint64_t, long> index;
    for (long k = 0; k + key_frames <= render_size; ++k) index.emplace(key_at(render, k), k);
    // The render frame in [from, to] where the recording's frames at `at` begin, or -1.
    auto find_song = [&](long at, long from, long to) {
        if (at + probe_frames > rec_size) return -1L;
        long best = -1;
        const auto [first, last] = index.equal_range(key_at(rec, at));
        for (auto it = first; it != last; ++it) {
            const long k = it->second;
            if (k < from || k > to || k + probe_frames > render_size) continue;
            if (!std::equal(rec.begin() + at, rec.begin() + at + probe_frames, render.begin() + k))
                continue;
            if (best < 0 || k < best) best = k;
        }
        return best;
    };

    long end = rec_size;
    while (end > 0 && rec[static_cast<size_t>(end - 1)] == 0) --end;
    long at = 0;
    while (at < end && rec[static_cast<size_t>(at)] == 0) ++at;
    if (at >= end) {
        std::printf("nothing was recorded\n");
        return 1;
    }
    // The recording may begin a little into the song.
    long song = find_song(at, 0, max_skip);
    if (song < 0) {
        std::printf("the recording does not begin with the song's first two seconds\n");
        return 1;
    }
    std::vector<Run> runs;
    for (;;) {
        long e = at;
        while (e < end && song + (e - at) < render_size &&
               rec[static_cast<size_t>(e)] == render[static_cast<size_t>(song + (e - at))])
            ++e;
        runs.push_back({at, e, song});
        if (e >= end) break;
        const long song_end = song + (e - at);
        long q = e;
        while (q < end && rec[static_cast<size_t>(q)] == 0) ++q;
        if (q - e > max_silence) {
            std::printf("%.3f s of silence at %.3f s\n", static_cast<double>(q - e) / 44100,
                        static_cast<double>(e - runs.front().start) / 44100);
            return 1;
        }
        const long next = find_song(q, song_end, song_end + max_skip);
        if (next < 0) {
            std::printf(
                "at %.3f s the recording differs from the song (not silence, not a skip ahead)\n",
                static_cast<double>(q - runs.front().start) / 44100);
            return 1;
        }
        std::printf("gap at %.3f s: %ld frames of silence, %ld frames of the song skipped\n",
                    static_cast<double>(e - runs.front().start) / 44100, q - e, next - song_end);
        at = q;
        song = next;
    }

    long compared = 0, cut = 0;
    const long last_song = runs.back().song + (runs.back().end - runs.back().start);
    for (long b = (runs.front().song + block_frames - 1) / block_frames * block_frames;
         b + block_frames <= last_song; b += block_frames) {
        const bool whole = std::any_of(runs.begin(), runs.end(), [&](const Run& run) {
            return run.song <= b && b + block_frames <= run.song + (run.end - run.start);
        });
        whole ? ++compared : ++cut;
    }
    std::printf(
        "%.2f s recorded, %zu gap(s); %ld two-second block(s) of the song equal the render, "
        "%ld cut by a gap\n",
        static_cast<double>(end - runs.front().start) / 44100, runs.size() - 1, compared, cut);
    if (compared < min_blocks) {
        std::printf("fewer than %ld whole blocks compared\n", min_blocks);
        return 1;
    }
    return 0;
}
