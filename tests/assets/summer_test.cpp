// The greeting's own song, as the build composes it: it loads with our loader, uses the player's
// range, is in tune, has the length we meant, and renders without clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "offline_render.h"
#include "playback_reset.h"
#include "player/player.h"
#include "replay.h"
#include "settings.h"
#include "song_bytes.h"

namespace {

const std::string song_path = std::string(YOLKA_BIN_DIR) + "/summer.xm";

class SummerSong : public testing::Test {
  protected:
    void SetUp() override {
        song = song_bytes::load(song_bytes::read_file(song_path));
        ASSERT_NE(song, nullptr) << "cannot load " << song_path;
    }
    void TearDown() override {
        if (song) module_free(song);
    }

    // Volume-column commands by their high nibble (1..5 all set the volume).
    std::set<int> volume_commands_used() const {
        std::set<int> used;
        for (int p = 0; p < song->pattern_slots; ++p) {
            const Pattern& pattern = song->patterns[p];
            for (int i = 0; i < pattern.row_count * song->channel_count; ++i) {
                const int v = pattern.cells[i].volume;
                if (v >= 0x10) used.insert(v <= 0x50 ? 1 : v >> 4);
            }
        }
        return used;
    }

    std::set<int> effects_used() const {
        std::set<int> used;
        for (int p = 0; p < song->pattern_slots; ++p) {
            const Pattern& pattern = song->patterns[p];
            for (int i = 0; i < pattern.row_count * song->channel_count; ++i) {
                const NoteCell& c = pattern.cells[i];
                if (c.effect == 0 && c.param == 0) continue;
                // Extended commands count by their sub-command: 0xE6 is the pattern loop.
                used.insert(c.effect == 0xE ? 0xE0 | c.param >> 4 : c.effect);
            }
        }
        return used;
    }

    Module* song = nullptr;
};

TEST_F(SummerSong, LoadsAsALinearSongOfAtLeastEightTracks) {
    EXPECT_GE(song->channel_count, 8);
    EXPECT_LE(song->channel_count, 32);
    EXPECT_EQ(song->flags & 1, 1) << "linear frequency table";
    EXPECT_GT(song->song_length, 1);
    EXPECT_GE(song->restart_position, 0);
    EXPECT_LT(song->restart_position, song->song_length);
    EXPECT_GE(song->instrument_count, 8);
    for (int i = 0; i < song->instrument_count; ++i) {
        const Instrument& instrument = song->instruments[i];
        ASSERT_GE(instrument.sample_count, 1) << "instrument " << i + 1;
        EXPECT_GT(instrument.samples[0]->length, 0u) << "instrument " << i + 1;
    }
}

// The song is meant to exercise the player: envelopes with sustain and loop, fade-out,
// auto-vibrato, both loop kinds, and the effects named below.
TEST_F(SummerSong, UsesThePlayersRange) {
    bool volume_sustain = false, volume_loop = false, panning_sustain = false, panning_loop = false,
         fadeout = false, auto_vibrato = false;
    std::set<int> loop_modes;
    // The loader widens 8-bit samples to 16 bits by moving each byte up; only they have every
    // low byte zero.
    bool eight_bit = false, sixteen_bit = false;
    for (int i = 0; i < song->instrument_count; ++i) {
        const Instrument& in = song->instruments[i];
        volume_sustain |= (in.volume_flags & 3) == 3;
        volume_loop |= (in.volume_flags & 5) == 5;
        panning_sustain |= (in.panning_flags & 3) == 3;
        panning_loop |= (in.panning_flags & 5) == 5;
        fadeout |= in.fadeout > 0;
        auto_vibrato |= in.vibrato_depth > 0 && in.vibrato_rate > 0;
        for (int s = 0; s < in.sample_count; ++s) {
            const Sample& sample = *in.samples[s];
            loop_modes.insert(sample.loop_mode);
            bool low_bytes_zero = true;
            for (uint32_t f = 0; f < sample.length; ++f)
                low_bytes_zero &= (sample.data[f] & 0xFF) == 0;
            (low_bytes_zero ? eight_bit : sixteen_bit) = true;
        }
    }
    EXPECT_TRUE(volume_sustain);
    EXPECT_TRUE(volume_loop);
    EXPECT_TRUE(panning_sustain);
    EXPECT_TRUE(panning_loop);
    EXPECT_TRUE(fadeout);
    EXPECT_TRUE(auto_vibrato);
    EXPECT_EQ(loop_modes, (std::set<int>{1, 2, 4}));
    EXPECT_TRUE(eight_bit);
    EXPECT_TRUE(sixteen_bit);

    // Volume column: set volume (1), slides down (6) and up (7), pan slides left (D) and
    // right (E).
    const std::set<int> column = volume_commands_used();
    for (int command : {0x1, 0x6, 0x7, 0xD, 0xE}) EXPECT_TRUE(column.count(command)) << command;

    const std::set<int> used = effects_used();
    const struct {
        int effect;
        const char* name;
    } wanted[] = {{0x0, "arpeggio"},       {0x1, "portamento up"},    {0x3, "tone portamento"},
                  {0x4, "vibrato"},        {0x8, "set panning"},      {0xA, "volume slide"},
                  {0xE6, "pattern loop"},  {0xE9, "retrigger"},       {0xEC, "note cut"},
                  {0xED, "note delay"},    {0xF, "speed/tempo"},      {0x14, "key off"},
                  {0x19, "panning slide"}, {0x1B, "multi retrigger"}, {0x5, "porta + slide"},
                  {0x6, "vibrato + slide"}};
    for (const auto& w : wanted) EXPECT_TRUE(used.count(w.effect)) << w.name;
}

// Plays the song's order list without mixing and gives the seconds until it first goes back to
// its restart position.
double seconds_to_loop(Module& song) {
    yolka::reset_playback(song);
    int64_t frames = 0;
    int last_order = 0;
    for (int ticks = 0; ticks < 1000000; ++ticks) {
        yolka::module_tick(&song);
        if (song.order_position < last_order) {
            return double(frames) / yolka::mix_rate;
        }
        last_order = song.order_position;
        frames += song.samples_per_tick;
    }
    return -1.0;
}

TEST_F(SummerSong, LastsBetweenOneAndAHalfAndThreeMinutesBeforeItLoops) {
    const double seconds = seconds_to_loop(*song);
    RecordProperty("seconds_to_loop", std::to_string(seconds));
    EXPECT_GE(seconds, 90.0);
    EXPECT_LE(seconds, 180.0);
}

// Clipped samples, peak and RMS of the whole song up to its loop, through the output engine's
// own block fill.
TEST_F(SummerSong, RendersWithoutClipping) {
    const size_t frames = size_t(yolka::mix_rate) * 106;
    std::vector<int16_t> pcm = yolka::render_song(*song, frames);
    ASSERT_EQ(pcm.size(), frames * 2);
    size_t clipped = 0;
    int peak = 0;
    double energy = 0.0;
    for (int16_t s : pcm) {
        clipped += s == 32767 || s == -32768;
        peak = std::max(peak, std::abs(int(s)));
        energy += double(s) * s;
    }
    const double rms_db = 20.0 * std::log10(std::sqrt(energy / double(pcm.size())) / 32768.0);
    RecordProperty("peak", peak);
    RecordProperty("rms_dbfs", std::to_string(rms_db));
    EXPECT_LT(double(clipped) / double(pcm.size()), 1e-4) << clipped << " clipped";
    EXPECT_LT(peak, 31130) << "less than half a decibel of headroom";
    EXPECT_GT(rms_db, -30.0) << "too quiet";
    EXPECT_LT(rms_db, -8.0) << "too loud";

    // Music all along: no stretch of two seconds is silent.
    const size_t window = size_t(yolka::mix_rate) * 2 * 2;
    for (size_t start = 0; start + window <= pcm.size(); start += window) {
        int loudest = 0;
        for (size_t i = start; i < start + window; ++i)
            loudest = std::max(loudest, std::abs(int(pcm[i])));
        EXPECT_GT(loudest, 1000) << "silent near second " << start / 2 / yolka::mix_rate;
    }
}

// The frequency in lo..hi Hz (0.05 Hz steps) where the Hann-windowed signal is strongest.
double strongest_frequency(const std::vector<double>& x, double lo, double hi) {
    const size_t n = x.size();
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        w[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n - 1)));
    }
    double best = lo, best_power = -1.0;
    for (double f = lo; f <= hi; f += 0.05) {
        // Goertzel.
        const double k = 2.0 * std::cos(2.0 * std::numbers::pi * f / yolka::mix_rate);
        double s1 = 0.0, s2 = 0.0;
        for (double v : w) {
            const double s0 = v + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        if (power > best_power) {
            best_power = power;
            best = f;
        }
    }
    return best;
}

// Every pitched instrument sounds C-4 as middle C (261.63 Hz) within a few cents.
TEST_F(SummerSong, PitchedInstrumentsAreInTune) {
    // Swap in a one-pattern song that holds C-4 on track 0; the song's own patterns are put
    // back before it is freed.
    std::vector<NoteCell> cells(size_t(64) * song->channel_count);
    Pattern probe{64, cells.data()};
    struct Swap {
        Module& m;
        Module saved;
        Swap(Module& module, Pattern& pattern) : m(module), saved(module) {
            m.patterns = &pattern;
            m.pattern_slots = m.pattern_count = 1;
            m.song_length = 1;
            m.restart_position = 0;
            m.order_table[0] = 0;
        }
        ~Swap() {
            m.patterns = saved.patterns;
            m.pattern_slots = saved.pattern_slots;
            m.pattern_count = saved.pattern_count;
            m.song_length = saved.song_length;
            m.restart_position = saved.restart_position;
            m.order_table[0] = saved.order_table[0];
        }
    } swap(*song, probe);

    const double middle_c = 261.6256;
    // The composer's melodic instruments, by number; the rest are drums and sleigh bells.
    const struct {
        int number;
        const char* name;
        bool decays;  // no loop: measured over its first half second
    } pitched[] = {{1, "celesta", false}, {2, "bells", true}, {3, "lead", false},
                   {4, "pad", false},     {5, "bass", false}, {6, "chip", false}};
    ASSERT_GE(song->instrument_count, 6);
    for (const auto& instrument : pitched) {
        const int i = instrument.number - 1;
        const bool bell = instrument.decays;
        cells[0] = NoteCell{49, uint8_t(i + 1), 0, 0, 0};
        std::vector<int16_t> pcm = yolka::render_song(*song, size_t(yolka::mix_rate) * 3 / 2);
        ASSERT_FALSE(pcm.empty());
        const size_t from = size_t(yolka::mix_rate) * (bell ? 5 : 30) / 100;
        const size_t to = size_t(yolka::mix_rate) * (bell ? 55 : 130) / 100;
        std::vector<double> mono;
        for (size_t f = from; f < to; ++f) mono.push_back(double(pcm[2 * f]) + pcm[2 * f + 1]);
        const double heard = strongest_frequency(mono, 220.0, 310.0);
        const double cents = 1200.0 * std::log2(heard / middle_c);
        RecordProperty(instrument.name, std::to_string(heard));
        EXPECT_LT(std::fabs(cents), 8.0) << instrument.name << " sounds " << heard << " Hz";
    }
}

}  // namespace
