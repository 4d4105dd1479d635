// The per-tick tail of every channel: envelopes, auto-vibrato, a generator and the voice update,
// for all 32 channels, as the mixer thread runs it on each tick.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "channels.h"
#include "mixer.h"
#include "player/player.h"
#include "replay.h"

namespace yolka {
namespace {

// Times the per-channel end of a tick on its own. tick_tail builds one instrument, puts every
// entry of the shared channels and voices arrays in the same kind of playing state, then runs both
// envelopes, both vibratos and the voice update on each channel in a fixed order. Envelope and
// vibrato positions carry over from one iteration to the next, as they would in a song.
// amiga_arpeggio_pair separately times two period calculations and their difference.
Instrument make_instrument() {
    Instrument instrument{};
    const EnvelopePoint volume[] = {{0, 0}, {8, 64}, {40, 32}, {200, 0}};
    const EnvelopePoint panning[] = {{0, 32}, {30, 0}, {60, 64}, {90, 32}};
    for (int i = 0; i < 4; ++i) {
        instrument.volume_envelope[i] = volume[i];
        instrument.panning_envelope[i] = panning[i];
    }
    instrument.volume_point_count = 4;
    instrument.panning_point_count = 4;
    instrument.volume_flags = 1 | 4;
    instrument.volume_loop_start = 1;
    // Points 1 to 3 (ticks 8 to 200) form the loop, so the envelope keeps moving however many
    // iterations run.
    instrument.volume_loop_end = 3;
    instrument.panning_flags = 1 | 4;
    instrument.panning_loop_start = 0;
    instrument.panning_loop_end = 3;
    instrument.vibrato_type = 0;
    instrument.vibrato_depth = 8;
    instrument.vibrato_rate = 3;
    return instrument;
}

void tick_tail(benchmark::State& state) {
    const bool linear = state.range(0) != 0;
    Instrument instrument = make_instrument();
    Sample sample{};
    sample.length = 1000;
    sample.loop_length = 1000;
    Module module{};
    module.flags = linear ? 1 : 0;
    module.global_volume = 64;
    for (int i = 0; i < channel_limit; ++i) {
        // The arrays are global, so without this reset the run for the second argument would start
        // from the positions the first one left.
        voices[i] = MixVoice{};
        voices[i].index = i;
        MusicChannel& ch = channels[i];
        ch = MusicChannel{};
        // Must follow the assignment above, which wipes the pointer.
        ch.voice = &voices[i];
        // With 32 channels the linear periods run from 4608 up to 5104 and the Amiga ones from
        // 1712 down to 1464, a different pitch for each channel.
        ch.period = linear ? 4608 + i * 16 : 1712 - i * 8;
        ch.volume = 48;
        ch.pan = 128;
        ch.fadeout_volume = 65536;
        ch.volume_env_value = 64;
        ch.panning_env_value = 32;
        ch.vibrato_speed = 5;
        ch.vibrato_depth = 6;
    }
    for (auto _ : state) {
        for (int i = 0; i < channel_limit; ++i) {
            MusicChannel& ch = channels[i];
            // Cleared on each pass so that nothing left by the previous tick is carried into this
            // one.
            ch.update_flags = 0;
            ch.period_offset = 0;
            envelope_step(ch, ch.volume_env_point, ch.volume_env_tick, instrument.volume_flags,
                          instrument.volume_point_count, instrument.volume_envelope,
                          instrument.volume_loop_end, instrument.volume_loop_start,
                          instrument.volume_sustain, ch.volume_env_value, ch.volume_env_fixed,
                          ch.volume_env_done, ch.volume_env_step, UPDATE_VOLUME);
            envelope_step(ch, ch.panning_env_point, ch.panning_env_tick, instrument.panning_flags,
                          instrument.panning_point_count, instrument.panning_envelope,
                          instrument.panning_loop_end, instrument.panning_loop_start,
                          instrument.panning_sustain, ch.panning_env_value, ch.panning_env_fixed,
                          ch.panning_env_done, ch.panning_env_step, UPDATE_PAN);
            apply_vibrato(ch);
            advance_vibrato(ch);
            auto_vibrato(ch, instrument);
            update_voice(ch, &sample, module);
        }
        benchmark::ClobberMemory();
    }
    // One item is one channel's tail, not one whole tick.
    state.SetItemsProcessed(state.iterations() * channel_limit);
}
BENCHMARK(tick_tail)->Arg(1)->Arg(0)->ArgNames({"linear"});

void amiga_arpeggio_pair(benchmark::State& state) {
    int note = 0;
    for (auto _ : state) {
        // note stays within 0 to 95, so the first call reaches 102.
        benchmark::DoNotOptimize(amiga_period(note + 7, -37) - amiga_period(note, -37));
        note = (note + 1) % 96;
    }
}
BENCHMARK(amiga_arpeggio_pair);

}  // namespace
}  // namespace yolka
