// MOD fixtures for the tests: a writer-made song loaded through the format detection into an
// engine of its own, ticked one tick at a time, its channels read in between.
#ifndef YOLKA_TESTS_MOD_HARNESS_H
#define YOLKA_TESTS_MOD_HARNESS_H

#include <functional>
#include <memory>
#include <vector>

#include "engine.h"
#include "fixture_out.h"
#include "memory_stream.h"
#include "replay.h"
#include "song_loader.h"
#include "songwriter/mod.h"

namespace mod_harness {

// One 4-channel song of one pattern at speed 6 (CIA tempo 125): two looped square samples, the
// first at volume 64, the second at 40.
inline modwriter::Song basic_song(const char* tag = "M.K.", int channels = 4) {
    modwriter::Song song;
    song.tag = tag;
    song.channels = channels;
    song.orders = {0};
    song.add_pattern();
    song.samples.push_back(modwriter::Sample::square("one", 32));
    modwriter::Sample two = modwriter::Sample::square("two", 16);
    two.volume = 40;
    song.samples.push_back(two);
    return song;
}

struct Play {
    std::vector<uint8_t> bytes;
    yolka::MemoryFile file{};
    Module* song = nullptr;
    yolka::LoadOutcome outcome = yolka::LoadOutcome::not_xm;
    std::unique_ptr<yolka::Engine> engine = std::make_unique<yolka::Engine>();

    explicit Play(const modwriter::Song& s) : Play(modwriter::write_mod(s)) {}
    explicit Play(std::vector<uint8_t> raw) : bytes(std::move(raw)) {
        file = {bytes.data(), static_cast<int32_t>(bytes.size()), 0};
        yolka::FileStream stream = yolka::memory_stream(file);
        song = static_cast<Module*>(yolka::song_alloc(sizeof(Module)));
        outcome = yolka::song_load(*song, &stream);
        engine->song = song;
        if (outcome == yolka::LoadOutcome::ok) yolka::reset_playback(*engine);
        if (outcome == yolka::LoadOutcome::ok) fixture_out::keep(bytes);
    }
    ~Play() { yolka::song_release(song); }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    yolka::MusicChannel& ch(int track = 0) { return engine->channels[track]; }
    void tick() { yolka::replay_tick(*engine); }
    // The period heard after each of `ticks` ticks on a track (vibrato and arpeggio included).
    std::vector<int32_t> periods(int ticks, int track = 0) {
        return record(ticks, [&] { return ch(track).period + ch(track).period_offset; });
    }
    std::vector<int32_t> volumes(int ticks, int track = 0) {
        return record(ticks, [&] { return ch(track).volume + ch(track).volume_offset; });
    }
    std::vector<int32_t> record(int ticks, const std::function<int32_t()>& read) {
        std::vector<int32_t> seen;
        for (int i = 0; i < ticks; ++i) {
            tick();
            seen.push_back(read());
        }
        return seen;
    }
};

}  // namespace mod_harness

#endif
