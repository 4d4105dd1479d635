// Pitch, envelopes and the voice update: where a channel's state becomes a mixer voice's step and
// target volumes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "channels.h"
#include "format.h"
#include "mixer.h"
#include "replay.h"
#include "settings.h"

namespace yolka {

namespace {

constexpr int32_t int32_max = std::numeric_limits<int32_t>::max();
constexpr int32_t int32_min = std::numeric_limits<int32_t>::min();

// Room in an instrument's envelope arrays; a damaged point count must not lead past it.
constexpr int envelope_capacity =
    static_cast<int>(sizeof(Instrument::volume_envelope) / sizeof(EnvelopePoint));
// Envelope values are 0..64; anything larger only comes from a damaged file and would overflow
// the 16.16 accumulator.
constexpr int32_t envelope_value_max = 64;

constexpr int32_t frequency_floor = 100;

// Voice volumes far beyond the usual 0..127 only come from values no song can hold; this bound
// keeps the mixer's 24.8 levels and pan products inside 32 bits.
constexpr double voice_volume_max = 32767.0;

int32_t clamp_to_int32(double value) {
    if (!(value < 2147483647.0)) return int32_max;  // also catches NaN
    if (value < -2147483648.0) return int32_min;
    return static_cast<int32_t>(value);  // truncates toward zero
}

int32_t clamp_to_int32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, int32_min, int32_max));
}

// 8363 * 2^(units / 768) for the linear table, worked out once with the very expression each
// tick would evaluate. Outside the table's span the frequency is 0 or past the int32 range
// anyway (8363 * 2^(u / 768) passes 2^31 near u = 13840 and falls below 1 near u = -10030), so
// those units still take the expression itself.
struct LinearFrequencies {
    static constexpr int64_t lowest = -10240;
    static constexpr int64_t highest = 14336;
    int32_t value[highest - lowest + 1];
    static int32_t compute(int64_t units) {
        constexpr double k = static_cast<double>(1.0f / 768.0f);
        return clamp_to_int32(8363 * std::pow(2.0, static_cast<double>(units) * k));
    }
    LinearFrequencies() {
        for (int64_t u = lowest; u <= highest; ++u) value[u - lowest] = compute(u);
    }
    static int32_t of(int64_t units) {
        static const LinearFrequencies table;
        if (units < lowest || units > highest) return compute(units);
        return table.value[units - lowest];
    }
};

int64_t period_of(int note) {
    constexpr double twelfth = static_cast<double>(1.0f / 12.0f);
    return clamp_to_int32(13.375 * std::pow(2.0, (132 - note) * twelfth));
}

int32_t point_value(const EnvelopePoint& point) {
    return std::min<int32_t>(point.value, envelope_value_max);
}

// Tick counters run on for as long as a note lasts; they stop at the top instead of wrapping.
void advance_tick(int32_t& tick) {
    if (tick < int32_max) ++tick;
}

// The auto-vibrato's sine at its 256 positions, worked out once with the very expression each
// tick would evaluate.
struct AutoVibratoSine {
    int32_t value[256];
    AutoVibratoSine() {
        constexpr double c = static_cast<double>(static_cast<float>(3.141592 / 128));
        for (int32_t pos = 0; pos < 256; ++pos) {
            value[pos] = static_cast<int32_t>(64 * std::sin(pos * c));
        }
    }
};
const AutoVibratoSine auto_vibrato_sine;

// The voice's side gains for its mix volume at its mix pan: the format's law, or XM's in
// whole levels.
void set_targets(MixVoice& voice, void (*pan_gains)(int32_t, int32_t, int32_t&, int32_t&)) {
    voice.fine_gain = pan_gains != nullptr ? 1 : 0;
    if (pan_gains != nullptr) {
        pan_gains(voice.mix_pan, voice.mix_volume, voice.left_target, voice.right_target);
    } else {
        voice.left_target = (255 - voice.mix_pan) * voice.mix_volume / 255;
        voice.right_target = voice.mix_pan * voice.mix_volume / 255;
    }
}

}  // namespace

int32_t auto_vibrato_wave(uint8_t type, int32_t pos) {
    switch (type) {
        case 0:
            return auto_vibrato_sine.value[pos & 255];
        case 1:
            return pos < 128 ? 64 : -64;
        case 2:
            return (128 - ((pos + 128) % 256)) >> 1;
        case 3:
            return (128 - ((384 - pos) % 256)) >> 1;
        default:
            // Names no waveform: such an instrument has no auto-vibrato.
            return 0;
    }
}

int32_t amiga_period(int note, int finetune) {
    const int64_t own = period_of(note);
    int64_t gap;
    int64_t factor;
    if (finetune >= 0 || note == 0) {
        gap = own - period_of(note + 1);
        factor = finetune;
    } else {
        gap = own - period_of(note - 1);
        factor = -static_cast<int64_t>(finetune);
    }
    return clamp_to_int32(own + gap * factor / -128);
}

void envelope_step(MusicChannel& channel, int32_t& point, int32_t& tick, uint8_t flags,
                   uint8_t point_count, const EnvelopePoint* points, uint8_t loop_end,
                   uint8_t loop_start, uint8_t sustain, int32_t& value, int32_t& fixed,
                   uint8_t& done, int32_t& step, uint8_t update_bit) {
    channel.update_flags |= update_bit;
    const int32_t count = std::min<int32_t>(point_count, envelope_capacity);

    if (point < 0 || point >= count) {
        value = fixed >> 16;
        advance_tick(tick);
        return;
    }
    if (tick != points[point].tick) {
        // The step is 0 on a held or falling segment, so the accumulator never runs away.
        fixed += step;
        value = fixed >> 16;
        advance_tick(tick);
        return;
    }

    // A loop that starts at a point the envelope does not have is ignored.
    if ((flags & 4) != 0 && point == loop_end && loop_start < count) {
        point = loop_start;
        tick = points[point].tick;
    }
    if (point == count - 1) {
        value = point_value(points[point]);
        done = 1;
        return;
    }
    if ((flags & 2) != 0 && point == sustain && channel.key_off == 0) {
        value = point_value(points[point]);
        return;
    }

    const EnvelopePoint& from = points[point];
    const EnvelopePoint& to = points[point + 1];
    const int32_t ticks = static_cast<int32_t>(to.tick) - static_cast<int32_t>(from.tick);
    // A point whose tick does not rise past the one before is never reached: the envelope holds
    // at the value of the point before it, as it does for two points on the same tick.
    step = ticks > 0 ? (point_value(to) - point_value(from)) * 65536 / ticks : 0;
    fixed = point_value(from) * 65536;
    ++point;
    value = fixed >> 16;
    advance_tick(tick);
}

void auto_vibrato(MusicChannel& channel, const Instrument& row_instrument) {
    const int32_t pos = channel.auto_vibrato_pos & 255;
    int32_t depth =
        row_instrument.vibrato_depth * auto_vibrato_wave(row_instrument.vibrato_type, pos);
    const int32_t sweep = row_instrument.vibrato_sweep;
    if (sweep != 0) depth = channel.auto_vibrato_sweep * depth / sweep;
    channel.period_offset += depth >> 6;

    channel.auto_vibrato_sweep = std::min(channel.auto_vibrato_sweep + 1, sweep);
    int32_t next = pos + row_instrument.vibrato_rate;
    if (next > 255) next -= 256;
    channel.auto_vibrato_pos = next;
    channel.update_flags |= UPDATE_FREQUENCY;
}

void tracker_pan_gains(int32_t pan, int32_t volume, int32_t& left, int32_t& right) {
    // In 256ths of a level the law needs no rounding: the middle gives both sides the same and
    // the ratio is the law's at every volume.
    const int32_t p = pan <= 128 ? pan : pan + 1;
    left = (256 - p) * volume;
    right = p * volume;
}

void start_voice(MixVoice& voice, Sample* sample) {
    voice.sample = sample;
    voice.next_sample = nullptr;
    // An offset past the loop's end (or the one-shot's) starts the note from the beginning.
    if (sample != nullptr &&
        voice.start_offset >= static_cast<uint64_t>(sample->loop_start) + sample->loop_length) {
        voice.start_offset = 0;
    }
    voice.position = voice.start_offset;
    voice.position_frac = 0;
    voice.direction = 1;
    voice.start_offset = 0;
    voice.left_level = 0;
    voice.right_level = 0;
    voice.ramp_frames = 0;
}

void update_voice(MusicChannel& channel, Sample* row_sample, Module& module) {
    static constexpr StepScale reference_steps{mix_rate};
    update_voice(channel, row_sample, module, reference_steps);
}

void update_voice(MusicChannel& channel, Sample* row_sample, Module& module,
                  const StepScale& steps) {
    const int64_t pitch = static_cast<int64_t>(channel.period) + channel.period_offset;
    if (pitch == 0) channel.update_flags &= static_cast<uint8_t>(~UPDATE_FREQUENCY);
    const uint8_t flags = channel.update_flags;
    MixVoice* voice = channel.voice;
    // A voice let off by silent runs moves on before it is read or changed; a new step alone
    // only needs the distance covered at the old one.
    if (flags != 0 && (voice->deferred_frames != 0 || voice->deferred_distance != 0)) {
        if (flags == UPDATE_FREQUENCY) {
            prepare_step_change(*voice);
        } else {
            settle_voice(*voice);
        }
    }

    if ((flags & UPDATE_TRIGGER) != 0) {
        if (voice->sample != nullptr) {
            // The old note fades out where it is; the new one starts on the partner voice.
            const int32_t partner = voice->index < 32 ? voice->index + 32 : voice->index - 32;
            if (partner >= 0 && partner < voice_count) {
                // The voice sits at its index in its engine's pool; so does the partner.
                MixVoice& copy = *(voice - voice->index + partner);
                copy = *voice;
                copy.index = partner;
                voice->volume = 0;
                voice->mix_volume = 0;
                voice->left_target = 0;
                voice->right_target = 0;
                channel.voice = &copy;
                voice = &copy;
            }
        }
        start_voice(*voice, row_sample);
    }

    const auto pan_gains = format_of(module).pan_gains;
    if ((flags & UPDATE_VOLUME) != 0) {
        constexpr double scale = static_cast<double>(255.0f / 34359738368.0f);
        const double product = (static_cast<double>(channel.volume) + channel.volume_offset) *
                               channel.volume_env_value * channel.fadeout_volume *
                               module.global_volume * scale;
        // The trackers' gains are rounded, not cut: cutting loses up to a level, which at a low
        // volume moves the balance towards the louder side.
        const double level = std::clamp(product, 0.0, voice_volume_max);
        const int32_t vol = static_cast<int32_t>(pan_gains != nullptr ? std::round(level) : level);
        voice->volume = vol;
        voice->mix_volume = vol;
        set_targets(*voice, pan_gains);
    }

    if ((flags & UPDATE_PAN) != 0) {
        const int64_t pan = channel.pan;
        const int64_t reach = (128 - std::llabs(pan - 128)) / 32;
        const int32_t p = static_cast<int32_t>(
            std::clamp<int64_t>(pan + reach * (channel.panning_env_value - 32), 0, 255));
        voice->pan = p;
        voice->mix_pan = p;
        set_targets(*voice, pan_gains);
    }

    if ((flags & UPDATE_FREQUENCY) != 0) {
        int32_t freq;
        if ((module.flags & 1) != 0) {
            const int64_t units =
                4608 - static_cast<int64_t>(channel.period) + channel.period_offset;
            freq = LinearFrequencies::of(units);
        } else {
            freq = clamp_to_int32(format_of(module).amiga_clock / pitch);
        }
        voice->frequency = freq;
        // The step's integer part must stay below 256 frames per output frame (the mixer's
        // boundary count assumes it), so the frequency is held just below that.
        const int64_t ceiling = 256 * static_cast<int64_t>(steps.rate) - 1;
        const int64_t f = std::clamp<int64_t>(freq, frequency_floor, ceiling);
        const uint64_t step = steps.step(static_cast<uint32_t>(f));
        voice->increment = static_cast<int32_t>(step >> 32);
        voice->increment_frac = static_cast<uint32_t>(step);
    }

    if ((flags & UPDATE_REWIND) != 0) {
        voice->position = 0;
        voice->position_frac = 0;
        voice->start_offset = 0;
    }
}

}  // namespace yolka
