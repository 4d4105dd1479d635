// A long run of a random song that uses every effect, volume byte, note and instrument number
// (in range and out of it) through the tick driver and the mixer. Its main use is under the
// address and undefined-behaviour sanitizers; it also checks the invariants of the song position,
// the voice binding and the mixed output on every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "channels.h"
#include "mixer.h"
#include "replay.h"
#include "song_builder.h"

namespace yolka {
namespace {

using test::TestSong;

constexpr int tracks = 12;
constexpr int instruments = 5;  // cells also name 6..8, which do not exist

class RandomSong {
  public:
    explicit RandomSong(uint32_t seed) : random_(seed), song_(tracks, 1 + pick(0, 63)) {
        for (int p = 1; p < 6; ++p) song_.add_pattern(pick(1, 64));
        const int patterns = 6;
        for (int p = 0; p < patterns; ++p) {
            const int rows = song_.module.patterns[p].row_count;
            for (int r = 0; r < rows; ++r) {
                for (int t = 0; t < tracks; ++t) song_.put(p, r, t, random_cell());
            }
        }
        const int orders = pick(1, 24);
        for (int i = 0; i < orders; ++i) {
            // One order in a while names a pattern that the song lacks.
            song_.module.order_table[i] = static_cast<uint8_t>(chance(5) ? 9 : pick(0, 5));
        }
        song_.module.song_length = static_cast<int16_t>(orders);
        song_.module.restart_position = static_cast<int16_t>(pick(0, orders - 1));
        for (int i = 0; i < instruments; ++i) add_random_instrument();
    }

    TestSong& song() { return song_; }

  private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    test::Cell random_cell() {
        test::Cell c;
        const int kind = pick(0, 99);
        if (kind < 40) {
            c.note = static_cast<uint8_t>(pick(1, 96));
        } else if (kind < 45) {
            c.note = 255;
        } else if (kind < 48) {
            c.note = static_cast<uint8_t>(pick(97, 254));
        }
        if (chance(40)) c.instrument = static_cast<uint8_t>(pick(1, instruments + 3));
        if (chance(50)) c.volume = static_cast<uint8_t>(pick(0, 255));
        if (chance(70)) {
            c.effect = static_cast<uint8_t>(pick(0, 35));
            c.param = static_cast<uint8_t>(pick(0, 255));
            // Keep jumps and breaks rare enough that whole patterns play.
            if ((c.effect == 11 || c.effect == 13) && !chance(10)) c.effect = 10;
            // Pattern delays and slow tempos make long rows; keep them from dominating.
            if (c.effect == 14 && (c.param >> 4) == 0xE && !chance(20)) c.param &= 0x0F;
        }
        return c;
    }

    void random_envelope(EnvelopePoint* points, uint8_t& count, uint8_t& sustain,
                         uint8_t& loop_start, uint8_t& loop_end, uint8_t& flags) {
        count = static_cast<uint8_t>(pick(0, 12));
        int tick = 0;
        for (int i = 0; i < count; ++i) {
            points[i] = {static_cast<uint16_t>(tick), static_cast<uint16_t>(pick(0, 64))};
            tick += pick(0, 20);
        }
        const int last = count > 0 ? count - 1 : 0;
        sustain = static_cast<uint8_t>(pick(0, last));
        loop_start = static_cast<uint8_t>(pick(0, last));
        loop_end = static_cast<uint8_t>(pick(loop_start, last));
        flags = count < 2 ? 0 : static_cast<uint8_t>(pick(0, 7));
    }

    void add_random_instrument() {
        const int number = song_.add_instrument();
        const int samples = pick(0, 3);
        for (int s = 0; s < samples; ++s) {
            const uint32_t length =
                static_cast<uint32_t>(chance(20) ? pick(1, 16) : pick(17, 6000));
            const uint8_t mode = std::vector<uint8_t>{1, 2, 4}[pick(0, 2)];
            const uint32_t loop_start =
                static_cast<uint32_t>(pick(0, static_cast<int>(length) - 1));
            const uint32_t loop_length =
                static_cast<uint32_t>(pick(1, static_cast<int>(length - loop_start)));
            Sample& sample = song_.add_sample(number, length, mode, loop_start, loop_length);
            sample.volume = static_cast<uint8_t>(pick(0, 64));
            sample.pan = pick(0, 255);
            sample.finetune = static_cast<int8_t>(pick(-128, 127));
            sample.relative_note = static_cast<int8_t>(pick(-48, 48));
        }
        Instrument& ins = song_.instrument(number);
        for (uint8_t& slot : ins.sample_map) slot = static_cast<uint8_t>(pick(0, 17));
        random_envelope(ins.volume_envelope, ins.volume_point_count, ins.volume_sustain,
                        ins.volume_loop_start, ins.volume_loop_end, ins.volume_flags);
        random_envelope(ins.panning_envelope, ins.panning_point_count, ins.panning_sustain,
                        ins.panning_loop_start, ins.panning_loop_end, ins.panning_flags);
        ins.vibrato_type = static_cast<uint8_t>(pick(0, 5));
        ins.vibrato_sweep = static_cast<uint8_t>(pick(0, 255));
        ins.vibrato_depth = static_cast<uint8_t>(pick(0, 15));
        ins.vibrato_rate = static_cast<uint8_t>(pick(0, 63));
        ins.fadeout = static_cast<uint16_t>(pick(0, 4095) * 2);
    }

    std::mt19937 random_;
    TestSong song_;
};

// Each tick mixes the frames that its tempo gives it, as the output engine does, but at most 400
// (enough for samples to end, loop and ramp between ticks) to keep the run short under the
// sanitizers.
constexpr int most_frames_per_tick = 400;

void run(TestSong& song, int ticks) {
    Module& m = song.module;
    std::vector<float> buffer(2 * most_frames_per_tick);
    for (int i = 0; i < ticks; ++i) {
        module_tick(&m);
        const int frames = std::min(m.samples_per_tick, most_frames_per_tick);
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        mix_voices(buffer.data(), frames);

        ASSERT_GE(m.order_position, 0);
        ASSERT_LT(m.order_position, m.song_length);
        const int number = m.order_table[m.order_position];
        if (number < m.pattern_slots) {
            ASSERT_GE(m.row, 0);
            ASSERT_LT(m.row, std::max(m.patterns[number].row_count, 1));
        }
        ASSERT_GE(m.tick, 0);
        ASSERT_TRUE(m.tick == 0 || m.tick < m.speed + m.pattern_delay_ticks);
        ASSERT_GE(m.global_volume, 0);
        ASSERT_LE(m.global_volume, 64);
        for (int t = 0; t < tracks; ++t) {
            const MixVoice* v = channels[t].voice;
            ASSERT_TRUE(v == &voices[t] || v == &voices[t + 32]) << "track " << t;
            ASSERT_EQ(v->index, v - voices);
        }
        for (float f : buffer) ASSERT_TRUE(std::isfinite(f)) << "tick " << i;
    }
}

TEST(ReplaySoak, RandomSongsThroughTheTickDriverAndMixer) {
    // Four songs, each played 12 500 ticks with linear and 12 500 with Amiga periods.
    const uint32_t seeds[] = {20261214u, 7u, 31337u, 4242u};
    for (uint32_t seed : seeds) {
        for (bool linear : {true, false}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (linear ? " linear" : " amiga"));
            RandomSong random(seed);
            random.song().module.flags = linear ? 1 : 0;
            random.song().start();
            run(random.song(), 12500);
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace yolka
