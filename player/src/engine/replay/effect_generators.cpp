// Effect generators: vibrato, tremolo, tremor and the tone-portamento step, each turning a
// channel's effect memories into this tick's change.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "channels.h"
#include "replay.h"

namespace yolka {

namespace {

// Positions are stored in 8 bits, so the sine takes 256 values at most: worked out once, with
// the very expression each tick would evaluate.
struct SineTable {
    int32_t value[256];
    SineTable() {
        for (int32_t pos = -128; pos < 128; ++pos) {
            value[pos + 128] =
                static_cast<int32_t>(std::fabs(std::sin(pos * 2 * 0.049087375) * 256));
        }
    }
};
const SineTable sine_table;

int32_t sine_wave(int8_t pos) {
    return sine_table.value[pos + 128];
}

int32_t ramp_wave(int32_t pos) {
    const int32_t wrapped = ((pos * 8) % 256 + 256) % 256;
    return pos >= 0 ? wrapped : 255 - wrapped;
}

// Waveform values 0..255 for the two-bit waveform numbers; vibrato and tremolo read number 3
// differently.
int32_t vibrato_wave(uint8_t waveform, int8_t pos) {
    switch (waveform & 3) {
        case 0:
            return sine_wave(pos);
        case 1:
            return ramp_wave(pos);
        default:
            return 255;
    }
}

int32_t tremolo_wave(uint8_t waveform, int8_t pos) {
    switch (waveform & 3) {
        case 1:
            return ramp_wave(pos);
        case 2:
            return 255;
        default:
            return sine_wave(pos);
    }
}

// Positions run -32..31 and wrap by 64; the sum is taken in 8 bits as the position is stored.
int8_t advance_position(int8_t pos, uint8_t speed) {
    int32_t next = static_cast<int8_t>(static_cast<uint8_t>(pos + speed));
    if (next > 31) next -= 64;
    return static_cast<int8_t>(next);
}

}  // namespace

void apply_vibrato(MusicChannel& channel) {
    const int32_t a = vibrato_wave(channel.waveforms, channel.vibrato_pos);
    const int32_t d = ((a * channel.vibrato_depth) >> 5) & ~3;
    channel.period_offset = channel.vibrato_pos >= 0 ? -d : d;
    channel.update_flags |= UPDATE_FREQUENCY;
}

void advance_vibrato(MusicChannel& channel) {
    channel.vibrato_pos = advance_position(channel.vibrato_pos, channel.vibrato_speed);
}

void apply_tremolo(MusicChannel& channel) {
    const int32_t a =
        tremolo_wave(static_cast<uint8_t>(channel.waveforms >> 4), channel.tremolo_pos);
    const int32_t o = (a * channel.tremolo_depth) >> 6;
    if (channel.tremolo_pos >= 0) {
        channel.volume_offset = channel.volume + o > 64 ? 64 - channel.volume : o;
    } else {
        channel.volume_offset = channel.volume - o < 0 ? -channel.volume : -o;
    }
    channel.tremolo_pos = advance_position(channel.tremolo_pos, channel.tremolo_speed);
    channel.update_flags |= UPDATE_VOLUME;
}

void apply_tremor(MusicChannel& channel) {
    if (channel.tremor_count >= channel.tremor_on) channel.volume_offset = -channel.volume;
    const int32_t next = channel.tremor_count + 1;
    channel.tremor_count =
        next >= channel.tremor_on + channel.tremor_off ? 0 : static_cast<uint8_t>(next);
    channel.update_flags |= UPDATE_VOLUME;
}

void tone_porta_step(MusicChannel& channel) {
    // Widened so that a period driven far by the slides cannot overflow on the way to the target.
    const int64_t period = channel.period;
    const int64_t target = channel.porta_target;
    const int64_t stride = 4 * static_cast<int64_t>(channel.porta_speed);
    if (period < target) {
        channel.period = static_cast<int32_t>(std::min(period + stride, target));
    } else if (period > target) {
        channel.period = static_cast<int32_t>(std::max(period - stride, target));
    }
    channel.update_flags |= UPDATE_FREQUENCY;
}

// The volume a retrigger leaves: x of XM's Rxy and ScreamTracker's Qxy, one table for both.
int32_t retrigger_volume(uint8_t code, int32_t volume) {
    switch (code) {
        case 1:
            return volume - 1;
        case 2:
            return volume - 2;
        case 3:
            return volume - 4;
        case 4:
            return volume - 8;
        case 5:
            return volume - 16;
        case 6:
            return volume * 2 / 3;
        case 7:
            return volume / 2;
        case 9:
            return volume + 1;
        case 10:
            return volume + 2;
        case 11:
            return volume + 4;
        case 12:
            return volume + 8;
        case 13:
            return volume + 16;
        case 14:
            return volume * 3 / 2;
        case 15:
            return volume * 2;
        default:
            return volume;
    }
}

}  // namespace yolka
