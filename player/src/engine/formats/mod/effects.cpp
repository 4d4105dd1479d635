// ProTracker's effects, each as a pair: its action on the row's first tick (tick 0) and on each
// later tick. Periods are the Amiga's own, slid in whole periods and kept within 113..856; the
// slides (1xx, 2xx, Axy, E1x, E2x, EAx, EBx) have no memory, the tone portamento, vibrato,
// tremolo and sample offset do.
#include <algorithm>
#include <iterator>

#include "format.h"
#include "mod_effects.h"
#include "mod_periods.h"
#include "song_position.h"

namespace yolka {

namespace {

using Action = void (*)(ModEffect&);

struct EffectRule {
    Action first_tick;
    Action later_ticks;
};

uint8_t xx(const ModEffect& e) {
    return e.cell.param;
}
uint8_t x(const ModEffect& e) {
    return e.cell.param >> 4;
}
uint8_t y(const ModEffect& e) {
    return e.cell.param & 0x0F;
}

void nothing(ModEffect&) {}

// The tick within the row, counted anew on each repetition of a row that EEx holds.
int32_t row_tick(const ModEffect& e) {
    return e.module.speed > 0 ? e.module.tick % e.module.speed : e.module.tick;
}

// The 32 steps of a quarter sine wave that vibrato and tremolo read.
constexpr uint8_t sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                              224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                              212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// A waveform's magnitude at a position (0..255 for 64 steps of 4), by the waveform's low bits.
int32_t wave(uint8_t waveform, uint8_t position) {
    const int step = (position >> 2) & 0x1F;
    switch (waveform & 3) {
        case 0:
            return sine[step];
        case 1:
            return (position & 0x80) != 0 ? 255 - step * 8 : step * 8;
        default:
            return 255;
    }
}

void clamp_period(MusicChannel& ch) {
    ch.period = std::clamp(ch.period, protracker_lowest_period, protracker_highest_period);
}

// Axy and the volume part of 5xy and 6xy: up by x when x is given, else down by y.
void volume_slide(ModEffect& e) {
    MusicChannel& ch = e.channel;
    if (x(e) != 0) {
        ch.volume = std::min(ch.volume + x(e), 64);
    } else {
        ch.volume = std::max(ch.volume - y(e), 0);
    }
}

// 0xy arpeggio: the row's note, then x, then y semitones above it, from the finetune's table.
// Past B-3 ProTracker reads on beyond its table: the first note above plays at period 0 and
// the next ones wrap to the table's start (C-1 and up).
void arpeggio_later(ModEffect& e) {
    if (xx(e) == 0) return;
    MusicChannel& ch = e.channel;
    const int phase = row_tick(e) % 3;
    if (phase == 0) return;
    const int semitones = phase == 1 ? x(e) : y(e);
    const int index = protracker_index(ch.period, ch.finetune) + semitones;
    const int32_t heard = index < protracker_notes ? protracker_period(index, ch.finetune)
                          : index == protracker_notes
                              ? protracker_period_zero
                              : protracker_period(index - protracker_notes - 1, ch.finetune);
    ch.period_offset = heard - ch.period;
}

// 1xx and 2xx portamento: xx periods a tick, to the table's ends.
void porta_up_later(ModEffect& e) {
    e.channel.period -= xx(e);
    clamp_period(e.channel);
}
void porta_down_later(ModEffect& e) {
    e.channel.period += xx(e);
    clamp_period(e.channel);
}

// 3xx tone portamento towards the period the row's note set, which it does not start.
void tone_porta_first(ModEffect& e) {
    if (xx(e) != 0) e.channel.porta_speed = xx(e);
}
void tone_porta_step(ModEffect& e) {
    MusicChannel& ch = e.channel;
    if (ch.porta_target == 0) return;
    if (ch.period < ch.porta_target) {
        ch.period = std::min(ch.period + ch.porta_speed, ch.porta_target);
    } else {
        ch.period = std::max(ch.period - ch.porta_speed, ch.porta_target);
    }
    if (ch.period == ch.porta_target) ch.porta_target = 0;
    // With glissando on, the note heard moves in semitones while the slide itself goes on.
    if (ch.glissando != 0) {
        const int index = protracker_index(ch.period, ch.finetune);
        ch.period_offset = protracker_period(index, ch.finetune) - ch.period;
    }
}

// 4xy vibrato: x and y remembered apart; heard from the second tick of the row.
void vibrato_first(ModEffect& e) {
    if (x(e) != 0) e.channel.vibrato_speed = x(e);
    if (y(e) != 0) e.channel.vibrato_depth = y(e);
}
void vibrato_step(ModEffect& e) {
    MusicChannel& ch = e.channel;
    const auto position = static_cast<uint8_t>(ch.vibrato_pos);
    const int32_t delta = (wave(ch.waveforms, position) * ch.vibrato_depth) >> 7;
    ch.period_offset = (position & 0x80) != 0 ? -delta : delta;
    ch.vibrato_pos = static_cast<int8_t>(static_cast<uint8_t>(position + ch.vibrato_speed * 4));
}

// 5xy tone portamento and 6xy vibrato going on, with a volume slide.
void tone_porta_slide_later(ModEffect& e) {
    tone_porta_step(e);
    volume_slide(e);
}
void vibrato_slide_later(ModEffect& e) {
    vibrato_step(e);
    volume_slide(e);
}

// 7xy tremolo.
void tremolo_first(ModEffect& e) {
    if (x(e) != 0) e.channel.tremolo_speed = x(e);
    if (y(e) != 0) e.channel.tremolo_depth = y(e);
}
void tremolo_later(ModEffect& e) {
    MusicChannel& ch = e.channel;
    const auto position = static_cast<uint8_t>(ch.tremolo_pos);
    const int32_t delta =
        (wave(static_cast<uint8_t>(ch.waveforms >> 4), position) * ch.tremolo_depth) >> 6;
    const int32_t heard =
        std::clamp((position & 0x80) != 0 ? ch.volume - delta : ch.volume + delta, 0, 64);
    ch.volume_offset = heard - ch.volume;
    ch.tremolo_pos = static_cast<int8_t>(static_cast<uint8_t>(position + ch.tremolo_speed * 4));
}

// 9xx sample offset, xx * 256 bytes further into the sample than the channel's notes start. As
// ProTracker 1/2 does, it adds to that start once on a row without a note and twice beside a
// note it starts (the note starting after the first).
void sample_offset_first(ModEffect& e) {
    MusicChannel& ch = e.channel;
    if (xx(e) != 0) ch.sample_offset = xx(e);
    const uint32_t offset = static_cast<uint32_t>(ch.sample_offset) * 256u;
    // Held far below overflow; any start past 0xFFFF words lies past every sample.
    const uint32_t at = std::min(ch.sample_start + offset, 1u << 24);
    if (!e.triggered || ch.sample == nullptr) {
        ch.sample_start = at;
        return;
    }
    ch.sample_start = std::min(at + offset, 1u << 24);
    mod_start_at(ch, at);
}

// Bxx, Dxx, E6x, EEx and Fxx move the song position by the format's timing rules.
void timing_first(ModEffect& e) {
    bool unused = false;
    format_of(e.module).timing_cell(e.module, e.cell, e.channel.loop_row, e.channel.loop_count,
                                    e.jump_seen != nullptr ? *e.jump_seen : unused, e.rate);
}

// Cxx set volume, at most 64.
void set_volume_first(ModEffect& e) {
    e.channel.volume = std::min<int32_t>(xx(e), 64);
}

// E1x and E2x fine portamento, once on the row's first tick.
void fine_porta_up(ModEffect& e) {
    e.channel.period -= y(e);
    clamp_period(e.channel);
}
void fine_porta_down(ModEffect& e) {
    e.channel.period += y(e);
    clamp_period(e.channel);
}

// E3x glissando, E4x and E7x waveforms, E5x finetune (read again by the row's note).
void glissando(ModEffect& e) {
    e.channel.glissando = y(e);
}
void vibrato_waveform(ModEffect& e) {
    e.channel.waveforms = static_cast<uint8_t>((e.channel.waveforms & 0xF0) | y(e));
}
void tremolo_waveform(ModEffect& e) {
    e.channel.waveforms = static_cast<uint8_t>((e.channel.waveforms & 0x0F) | (y(e) << 4));
}
void set_finetune(ModEffect& e) {
    e.channel.finetune = static_cast<int8_t>(y(e) >= 8 ? y(e) - 16 : y(e));
}

// E9x retrigger every x ticks; on the first tick only when the row has no note of its own.
void retrigger_first(ModEffect& e) {
    if (y(e) != 0 && !e.triggered && e.cell.note == 0) e.channel.retrigger = 1;
}
void retrigger_later(ModEffect& e) {
    if (y(e) != 0 && row_tick(e) % y(e) == 0) e.channel.retrigger = 1;
}

// EAx and EBx fine volume slides, once.
void fine_volume_up(ModEffect& e) {
    e.channel.volume = std::min(e.channel.volume + y(e), 64);
}
void fine_volume_down(ModEffect& e) {
    e.channel.volume = std::max(e.channel.volume - y(e), 0);
}

// ECx note cut at tick x (EC0 at once).
void note_cut_first(ModEffect& e) {
    if (y(e) == 0) e.channel.volume = 0;
}
void note_cut_later(ModEffect& e) {
    if (row_tick(e) == y(e)) e.channel.volume = 0;
}

// EDx note delay: the row's note starts at tick x (never when x is past the row).
void note_delay_later(ModEffect& e) {
    if (e.cell.note != 0 && row_tick(e) == y(e)) e.channel.retrigger = 2;
}

constexpr EffectRule extended_rules[16] = {
    /* E0 filter (none)        */ {nothing, nothing},
    /* E1 fine porta up        */ {fine_porta_up, nothing},
    /* E2 fine porta down      */ {fine_porta_down, nothing},
    /* E3 glissando            */ {glissando, nothing},
    /* E4 vibrato waveform     */ {vibrato_waveform, nothing},
    /* E5 set finetune         */ {set_finetune, nothing},
    /* E6 pattern loop         */ {timing_first, nothing},
    /* E7 tremolo waveform     */ {tremolo_waveform, nothing},
    /* E8 (none)               */ {nothing, nothing},
    /* E9 retrigger            */ {retrigger_first, retrigger_later},
    /* EA fine volume up       */ {fine_volume_up, nothing},
    /* EB fine volume down     */ {fine_volume_down, nothing},
    /* EC note cut             */ {note_cut_first, note_cut_later},
    /* ED note delay           */ {nothing, note_delay_later},
    /* EE pattern delay        */ {timing_first, nothing},
    /* EF invert loop (none)   */ {nothing, nothing},
};

void extended_first(ModEffect& e) {
    extended_rules[x(e)].first_tick(e);
}
void extended_later(ModEffect& e) {
    extended_rules[x(e)].later_ticks(e);
}

constexpr EffectRule effect_rules[16] = {
    /* 0 arpeggio              */ {nothing, arpeggio_later},
    /* 1 portamento up         */ {nothing, porta_up_later},
    /* 2 portamento down       */ {nothing, porta_down_later},
    /* 3 tone portamento       */ {tone_porta_first, tone_porta_step},
    /* 4 vibrato               */ {vibrato_first, vibrato_step},
    /* 5 tone porta + volume   */ {nothing, tone_porta_slide_later},
    /* 6 vibrato + volume      */ {nothing, vibrato_slide_later},
    /* 7 tremolo               */ {tremolo_first, tremolo_later},
    /* 8 (none in ProTracker)  */ {nothing, nothing},
    /* 9 sample offset         */ {sample_offset_first, nothing},
    /* A volume slide          */ {nothing, volume_slide},
    /* B position jump         */ {timing_first, nothing},
    /* C set volume            */ {set_volume_first, nothing},
    /* D pattern break         */ {timing_first, nothing},
    /* E extended              */ {extended_first, extended_later},
    /* F speed or tempo        */ {timing_first, nothing},
};

}  // namespace

void mod_start_at(MusicChannel& ch, uint32_t at) {
    if (ch.sample == nullptr) return;
    // Past the sample's end a looped sample plays its loop and any other nothing.
    const Sample& s = *ch.sample;
    if (at < s.length) {
        ch.voice->start_offset = at;
    } else if (s.loop_mode == 2) {
        ch.voice->start_offset = s.loop_start;
    } else {
        ch.sample_offset_past_end = 1;
    }
}

void mod_effect_first_tick(ModEffect& e) {
    if (e.cell.effect < std::size(effect_rules)) effect_rules[e.cell.effect].first_tick(e);
}

void mod_effect_later_tick(ModEffect& e) {
    if (e.cell.effect < std::size(effect_rules)) effect_rules[e.cell.effect].later_ticks(e);
}

void mod_effect_repeated_first_tick(ModEffect& e) {
    if (e.cell.effect >= std::size(effect_rules)) return;
    const Action first = e.cell.effect == 0xE ? extended_rules[x(e)].first_tick
                                              : effect_rules[e.cell.effect].first_tick;
    if (first != timing_first) first(e);
}

}  // namespace yolka
