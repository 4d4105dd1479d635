// The effects FastTracker 2 plays otherwise than the greeting's rules; every other effect is the
// greeting's (effects.cpp).
#include "ft2_effects.h"

#include <algorithm>

#include "channels.h"
#include "ft2_rules.h"
#include "replay.h"
#include "song_position.h"

namespace yolka {

namespace {

constexpr uint8_t key_off_note = 255;
constexpr uint8_t tremolo = 7;
constexpr uint8_t sample_offset = 9;
constexpr uint8_t extended = 14;
constexpr uint8_t multi_retrig = 27;
constexpr uint8_t tremor = 29;
constexpr uint8_t envelope_position = 21;
constexpr uint8_t speed_or_tempo = 15;
constexpr uint8_t porta_up = 1;
constexpr uint8_t pan_slide = 25;
constexpr uint8_t porta_down = 2;
constexpr uint8_t retrigger = 0x9;
constexpr uint8_t note_cut = 0xC;
constexpr uint8_t note_delay = 0xD;
constexpr uint8_t fine_volume_down = 0xB;
constexpr uint8_t pattern_loop_x = 0x6;
constexpr uint8_t set_finetune_x = 0x5;
constexpr uint8_t pattern_delay_x = 0xE;
constexpr uint8_t glissando_x = 0x3;

uint8_t x(const EffectContext& e) {
    return e.cell.param >> 4;
}
uint8_t y(const EffectContext& e) {
    return e.cell.param & 0x0F;
}

// EBx fine volume slide down, with a memory of its own: EAx keeps its own too.
void fine_volume_slide_down(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (y(e) != 0) ch.fine_volume_down = y(e);
    ch.volume = std::max(ch.volume - ch.fine_volume_down, 0);
    ch.update_flags |= UPDATE_VOLUME;
}

// EC0 cuts on the row's first tick.
void cut_now(EffectContext& e) {
    e.channel.volume = 0;
    e.channel.update_flags |= UPDATE_VOLUME;
}

// Txy: on for x + 1 ticks, off for y + 1, counted on the later ticks only and on across rows;
// the row's first tick keeps the phase it is in (on under a new note). tremor_count holds the
// phase (bit 7: on) and the ticks left in it; tremor_on and tremor_off the memory's x and y.
void tremor_memory(EffectContext& e) {
    if (e.cell.param == 0) return;
    e.channel.tremor_on = x(e);
    e.channel.tremor_off = y(e);
}
void tremor_first(EffectContext& e) {
    tremor_memory(e);
    MusicChannel& ch = e.channel;
    const bool on = (ch.tremor_count & 0x80) != 0 || (e.cell.note != 0 && e.cell.note != 255);
    ch.volume_offset = on ? 0 : -ch.volume;
    ch.update_flags |= UPDATE_VOLUME;
}
void tremor_later(EffectContext& e) {
    MusicChannel& ch = e.channel;
    uint8_t on = ch.tremor_count & 0x80;
    int32_t left = (ch.tremor_count & 0x7F) - 1;
    if (left < 0) {
        on = on != 0 ? 0 : 0x80;
        left = on != 0 ? ch.tremor_on : ch.tremor_off;
    }
    ch.tremor_count = static_cast<uint8_t>(on | left);
    ch.volume_offset = on != 0 ? 0 : -ch.volume;
    ch.update_flags |= UPDATE_VOLUME;
}

// The row's 9xx offset in frames (a 900 repeats the last).
uint32_t row_offset(const EffectContext& e) {
    return static_cast<uint32_t>(e.cell.param != 0 ? e.cell.param : e.channel.sample_offset) * 256u;
}

// 9xx past the end of an unlooped sample: the note starts at its end, and so plays nothing.
bool offset_past_end(EffectContext& e) {
    return (e.channel.update_flags & UPDATE_TRIGGER) != 0 && e.row_sample.loop_mode == 1 &&
           row_offset(e) >= e.row_sample.length;
}

// Whether a starting note's 9xx lies at or past the end of its sample's loop of this mode; if
// so the offset is remembered and `offset` and `end` (the loop's) are set.
bool offset_past_loop(EffectContext& e, uint8_t loop_mode, uint32_t& offset, uint64_t& end) {
    MusicChannel& ch = e.channel;
    const Sample& s = e.row_sample;
    if ((ch.update_flags & UPDATE_TRIGGER) == 0 || s.loop_mode != loop_mode || s.loop_length == 0) {
        return false;
    }
    offset = row_offset(e);
    end = uint64_t{s.loop_start} + s.loop_length;
    if (offset < end) return false;
    if (e.cell.param != 0) ch.sample_offset = e.cell.param;
    return true;
}

// 9xx past the end of a forward loop: the offset comes back by one loop length, and starts
// there; an offset still past the loop after that plays nothing. Returns whether it acted.
bool offset_past_forward_loop(EffectContext& e) {
    uint32_t offset = 0;
    uint64_t end = 0;
    if (!offset_past_loop(e, 2, offset, end)) return false;
    const uint32_t length = e.row_sample.loop_length;
    if (offset < end + length) {
        e.channel.voice->start_offset = offset - length;
    } else {
        e.channel.sample_offset_past_end = 1;
    }
    return true;
}

// 9xx at or past the end of a ping-pong loop: the note starts backward, from the offset's
// mirror image in the loop's end while that lies in the loop, else from the loop's last frame.
// Returns whether it acted.
bool offset_past_ping_pong_loop(EffectContext& e) {
    uint32_t offset = 0;
    uint64_t end = 0;
    if (!offset_past_loop(e, 4, offset, end)) return false;
    const uint64_t from = offset < end + e.row_sample.loop_length ? 2 * end - offset - 1 : end - 1;
    e.channel.voice->start_offset = static_cast<uint32_t>(from);
    e.channel.sample_offset_past_end = 2;
    return true;
}

// 7xy on the ramp waveform: the ramp's height without its mirror image, the first half of
// the cycle taking away and the second adding (the other way round from the sine and square).
void ramp_tremolo(MusicChannel& ch) {
    const int32_t height = (ch.tremolo_pos & 31) * 8;
    const int32_t o = (height * ch.tremolo_depth) >> 6;
    const bool adds = ch.tremolo_pos < 0;
    ch.volume_offset = adds ? std::min(o, 64 - ch.volume) : -std::min(o, ch.volume);
    int32_t next = static_cast<int8_t>(static_cast<uint8_t>(ch.tremolo_pos + ch.tremolo_speed));
    if (next > 31) next -= 64;
    ch.tremolo_pos = static_cast<int8_t>(next);
    ch.update_flags |= UPDATE_VOLUME;
}

// Lxx places the volume envelope and the panning envelope alike, each where it is on.
void set_envelope_positions(EffectContext& e) {
    const Instrument& ins = e.row_instrument;
    MusicChannel& ch = e.channel;
    if ((ins.volume_flags & 1) != 0) {
        place_envelope({ch.volume_env_tick, ch.volume_env_point, ch.volume_env_fixed,
                        ch.volume_env_value, ch.volume_env_step, ch.volume_env_done},
                       ins.volume_envelope, ins.volume_point_count, e.cell.param);
    }
    if ((ins.panning_flags & 1) != 0) {
        place_envelope({ch.panning_env_tick, ch.panning_env_point, ch.panning_env_fixed,
                        ch.panning_env_value, ch.panning_env_step, ch.panning_env_done},
                       ins.panning_envelope, ins.panning_point_count, e.cell.param);
    }
    ch.update_flags |= UPDATE_VOLUME | UPDATE_PAN;
}

// The highest note an arpeggio step reaches (from 0): past it the step goes no higher.
constexpr int arpeggio_top = 120;

// Pxy slides by 4 a tick for each step of x (right) or, when x is 0, of y (left).
void pan_slide_later(MusicChannel& ch) {
    const int32_t right = ch.pan_slide >> 4;
    const int32_t left = ch.pan_slide & 0x0F;
    ch.pan = std::clamp(ch.pan + 4 * (right != 0 ? right : -left), 0, 255);
    ch.update_flags |= UPDATE_PAN;
}

// 0xy on its note's steps: x and y semitones above the note itself, not above where a slide
// has taken it; the step of no semitones plays the slid pitch.
void arpeggio(EffectContext& e) {
    if (e.cell.param == 0) return;
    MusicChannel& ch = e.channel;
    const int phase = e.module.tick % 3;
    if (phase == 0) return;
    const int semitones = std::min<int>(phase == 1 ? x(e) : y(e), arpeggio_top - ch.real_note);
    if ((e.module.flags & 1) != 0) {
        ch.period_offset = ch.period - ch.note_period + 64 * semitones;
    } else {
        ch.period_offset =
            ft2_song_amiga_period(e.module, ch.real_note + semitones, ch.finetune) - ch.period;
    }
    ch.update_flags |= UPDATE_FREQUENCY;
}

// Rxy: x and y remembered apart; the count runs on every tick that has Rxy, the row's first
// among them, and across rows, and starts the note again (its volume changed by x) each time
// it reaches y.
void multi_retrigger(EffectContext& e, bool first_tick) {
    MusicChannel& ch = e.channel;
    if (first_tick) {
        if (x(e) != 0) ch.retrig_volume = x(e);
        if (y(e) != 0) ch.retrig_interval = y(e);
    }
    if (ch.retrig_interval == 0) return;
    if (++ch.retrig_count < ch.retrig_interval) return;
    ch.retrig_count = 0;
    ch.volume = std::clamp(retrigger_volume(ch.retrig_volume & 0x0F, ch.volume), 0, 64);
    ch.update_flags |= UPDATE_TRIGGER | UPDATE_VOLUME;
}

}  // namespace

int32_t ft2_pattern_loop(const Module& module, MusicChannel& ch, uint8_t count) {
    if (count == 0) {
        ch.loop_row = module.row;
        return -1;
    }
    if (ch.loop_count == 0) {
        ch.loop_count = count;
    } else {
        --ch.loop_count;
    }
    return ch.loop_count != 0 ? ch.loop_row : -1;
}

void ft2_volume_column_row(MusicChannel& ch, uint8_t v) {
    const uint8_t command = v >> 4;
    if (command == 0x6 || command == 0x7 || command == 0xD || command == 0xE) return;
    volume_column_row(ch, v);
}

// The auto-vibrato moves on before it is read; its sweep grows only while the key is held.
void ft2_auto_vibrato(MusicChannel& ch, const Instrument& instrument) {
    const int32_t sweep = instrument.vibrato_sweep;
    ch.auto_vibrato_pos = (ch.auto_vibrato_pos + instrument.vibrato_rate) & 255;
    int32_t depth =
        instrument.vibrato_depth * auto_vibrato_wave(instrument.vibrato_type, ch.auto_vibrato_pos);
    if (sweep != 0) depth = ch.auto_vibrato_sweep * depth / sweep;
    ch.period_offset += depth >> 6;
    if (ch.key_off == 0) ch.auto_vibrato_sweep = std::min(ch.auto_vibrato_sweep + 1, sweep);
    ch.update_flags |= UPDATE_FREQUENCY;
}

void ft2_glissando(MusicChannel& ch, const Module& module) {
    if (ch.glissando == 0) return;
    const int32_t period = ch.period;
    if ((module.flags & 1) != 0) {
        // The notes' periods 7680 - 64 * n - finetune / 2: the first at or below the period.
        const int32_t top = 7680 - ch.finetune / 2;
        const int32_t n = std::clamp((top - period + 63) >> 6, 0, 118);
        ch.period_offset = period - (top - 64 * n);
    } else {
        int n = 0;
        while (n < 118 && ft2_song_amiga_period(module, n, ch.finetune) > period) ++n;
        ch.period_offset = ft2_song_amiga_period(module, n, ch.finetune) - period;
    }
    ch.update_flags |= UPDATE_FREQUENCY;
}

void ft2_key_off(MusicChannel& ch, const Instrument& instrument) {
    ch.key_off = 1;
    if (!ft2_has_volume_envelope(instrument)) {
        ch.volume = 0;
        ch.update_flags |= UPDATE_VOLUME;
    }
}

void ft2_effect_first_tick(EffectContext& e) {
    if (e.cell.effect == multi_retrig) {
        multi_retrigger(e, true);
        return;
    }
    if (e.cell.effect == sample_offset && offset_past_end(e)) {
        if (e.cell.param != 0) e.channel.sample_offset = e.cell.param;
        e.channel.sample_offset_past_end = 1;
        return;
    }
    if (e.cell.effect == sample_offset && offset_past_forward_loop(e)) return;
    if (e.cell.effect == sample_offset && offset_past_ping_pong_loop(e)) return;
    if (e.cell.effect == tremor) {
        tremor_first(e);
        return;
    }
    if (e.cell.effect == envelope_position) {
        set_envelope_positions(e);
        return;
    }
    // F00 sets no speed: the song goes on at the one it has.
    if (e.cell.effect == speed_or_tempo && e.cell.param == 0) return;
    // 1xx and 2xx share one memory.
    if ((e.cell.effect == porta_up || e.cell.effect == porta_down) && e.cell.param != 0) {
        e.channel.porta_up_speed = e.channel.porta_down_speed = e.cell.param;
    }
    if (e.cell.effect == extended) {
        // E6x is the row tick's, across the tracks; E5x acts on the row's note there, and leaves
        // the sample's own finetune as it is.
        if (x(e) == pattern_loop_x || x(e) == set_finetune_x) return;
        // EEx's rows last in the row's final speed, as ft2_timing_cell counts them.
        if (x(e) == pattern_delay_x) {
            request_pattern_delay_rows(e.module, y(e));
            return;
        }
        if (x(e) == glissando_x) {
            e.channel.glissando = y(e) != 0 ? 1 : 0;
            return;
        }
        if (x(e) == fine_volume_down) {
            fine_volume_slide_down(e);
            return;
        }
        if (x(e) == note_cut && y(e) == 0) {
            cut_now(e);
            return;
        }
    }
    effect_first_tick(e);
}

void ft2_effect_later_tick(EffectContext& e) {
    if (e.cell.effect == multi_retrig) {
        multi_retrigger(e, false);
        return;
    }
    // E90 starts the note again on every later tick; on the row's first only a note starts it.
    if (e.cell.effect == extended && x(e) == retrigger && y(e) == 0) {
        e.channel.update_flags |= UPDATE_TRIGGER | UPDATE_FREQUENCY | UPDATE_VOLUME;
        return;
    }
    if (e.cell.effect == 0) {
        arpeggio(e);
        return;
    }
    if (e.cell.effect == tremolo && ((e.channel.waveforms >> 4) & 3) == 1) {
        ramp_tremolo(e.channel);
        return;
    }
    if (e.cell.effect == tremor) {
        tremor_later(e);
        return;
    }
    if (e.cell.effect == pan_slide) {
        pan_slide_later(e.channel);
        return;
    }
    // 1xx on the linear table slides up to its shortest period, 1; on the Amiga table it has no
    // floor, and a period that reaches 0 stops the note (a slide back down brings nothing back).
    if (e.cell.effect == porta_up) {
        MusicChannel& ch = e.channel;
        if ((e.module.flags & 1) != 0) {
            ch.period = std::max(ch.period - 4 * ch.porta_up_speed, 1);
        } else {
            ch.period -= 4 * ch.porta_up_speed;
            if (ch.period <= 0) {
                ch.period = 1;
                ch.voice->sample = nullptr;
            }
        }
        ch.update_flags |= UPDATE_FREQUENCY;
        return;
    }
    // A note-off delayed by EDx lets go on the delay's tick, and starts nothing. Before the
    // delay's tick the old note plays on as it was, its envelopes moving.
    if (e.cell.effect == extended && x(e) == note_delay) {
        if (e.module.tick != y(e)) return;
        MusicChannel& ch = e.channel;
        if (e.cell.note == key_off_note) {
            ft2_key_off(ch, e.row_instrument);
            return;
        }
        // Under the volume column's Mx the delayed note is a tone portamento: the sounding
        // note slides to it from the delay's tick on, restarting nothing (an instrument number
        // still resets its volume, panning and envelopes).
        if (e.cell.volume >= 0xF0 && ch.voice->sample != nullptr) {
            if (e.cell.instrument != 0) channel_reset(ch, e.row_sample);
            ft2_volume_column_row(ch, e.cell.volume);
            return;
        }
        channel_reset(ch, e.row_sample);
        ch.period = ch.note_period;
        if (e.cell.volume != 0) ft2_volume_column_row(ch, e.cell.volume);
        ch.update_flags |= UPDATE_TRIGGER | UPDATE_FREQUENCY | UPDATE_VOLUME | UPDATE_PAN;
        return;
    }
    effect_later_tick(e);
}

}  // namespace yolka
