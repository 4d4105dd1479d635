// Every effect as a pair: its action on the row's first tick (tick 0) and on each later tick.
// The tables at the end of the file put the pairs in effect-number order.
#include "effects.h"

#include <algorithm>
#include <iterator>

#include "replay.h"
#include "song_position.h"
#include "track_row.h"

namespace yolka {

namespace {

using Action = void (*)(EffectContext&);

struct EffectRule {
    Action first_tick;
    Action later_ticks;
};

uint8_t xx(const EffectContext& e) {
    return e.cell.param;
}
uint8_t x(const EffectContext& e) {
    return e.cell.param >> 4;
}
uint8_t y(const EffectContext& e) {
    return e.cell.param & 0x0F;
}

void nothing(EffectContext&) {}

void clear_flags(MusicChannel& ch, uint8_t bits) {
    ch.update_flags &= static_cast<uint8_t>(~bits);
}

// Shared by 5, 6 and A; the up nibble wins when both are given.
void volume_slide(MusicChannel& ch) {
    const uint8_t up = ch.volume_slide >> 4;
    const uint8_t down = ch.volume_slide & 0x0F;
    if (up != 0) {
        ch.volume = std::min(ch.volume + up, 64);
    } else if (down != 0) {
        ch.volume = std::max(ch.volume - down, 0);
    }
    ch.update_flags |= UPDATE_VOLUME;
}

// Tone portamento (3, 5, and the volume column's Fx) aims at the row's note instead of starting it.
void aim_tone_porta(MusicChannel& ch) {
    ch.porta_target = ch.note_period;
    clear_flags(ch, UPDATE_FREQUENCY | UPDATE_TRIGGER);
}

// 0 arpeggio
void arpeggio_later(EffectContext& e) {
    if (xx(e) == 0) return;
    MusicChannel& ch = e.channel;
    const int phase = e.module.tick % 3;
    const int semitones = phase == 1 ? x(e) : phase == 2 ? y(e) : 0;
    if ((e.module.flags & 1) != 0) {
        ch.period_offset = 64 * semitones;
    } else {
        const int finetune = e.row_sample.finetune;
        ch.period_offset =
            amiga_period(ch.real_note + semitones, finetune) - amiga_period(ch.real_note, finetune);
    }
    ch.update_flags |= UPDATE_FREQUENCY;
}

// 1 portamento up: the only slide with a floor
void porta_up_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.porta_up_speed = xx(e);
}
void porta_up_later(EffectContext& e) {
    MusicChannel& ch = e.channel;
    ch.period = std::max(ch.period - 4 * ch.porta_up_speed, 56);
    ch.update_flags |= UPDATE_FREQUENCY;
}

// 2 portamento down
void porta_down_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.porta_down_speed = xx(e);
}
void porta_down_later(EffectContext& e) {
    slide_period(e.channel, 4 * e.channel.porta_down_speed);
    e.channel.update_flags |= UPDATE_FREQUENCY;
}

// 3 tone portamento
void tone_porta_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.porta_speed = xx(e);
    aim_tone_porta(e.channel);
}
void tone_porta_later(EffectContext& e) {
    tone_porta_step(e.channel);
}

// 4 vibrato: tick 0 shows the current position without moving it
void vibrato_first(EffectContext& e) {
    if (x(e) != 0) e.channel.vibrato_speed = x(e);
    if (y(e) != 0) e.channel.vibrato_depth = y(e);
    apply_vibrato(e.channel);
}
void vibrato_later(EffectContext& e) {
    apply_vibrato(e.channel);
    advance_vibrato(e.channel);
}

// 5 tone portamento + volume slide
void tone_porta_slide_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.volume_slide = xx(e);
    aim_tone_porta(e.channel);
}
void tone_porta_slide_later(EffectContext& e) {
    tone_porta_step(e.channel);
    volume_slide(e.channel);
}

// 6 vibrato + volume slide
void vibrato_slide_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.volume_slide = xx(e);
    apply_vibrato(e.channel);
}
void vibrato_slide_later(EffectContext& e) {
    apply_vibrato(e.channel);
    advance_vibrato(e.channel);
    volume_slide(e.channel);
}

// 7 tremolo
void tremolo_first(EffectContext& e) {
    if (x(e) != 0) e.channel.tremolo_speed = x(e);
    if (y(e) != 0) e.channel.tremolo_depth = y(e);
}
void tremolo_later(EffectContext& e) {
    apply_tremolo(e.channel);
}

// 8 set panning
void set_panning(EffectContext& e) {
    e.channel.pan = xx(e);
    e.channel.update_flags |= UPDATE_PAN;
}

// 9 sample offset: waits in the voice for the next note start, or rewinds when it lies past the
// loop end
void sample_offset(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (xx(e) != 0) ch.sample_offset = xx(e);
    const uint32_t offset = static_cast<uint32_t>(ch.sample_offset) * 256u;
    if (offset < e.row_sample.loop_start + e.row_sample.loop_length) {
        ch.voice->start_offset = offset;
    } else {
        clear_flags(ch, UPDATE_TRIGGER);
        ch.update_flags |= UPDATE_REWIND;
    }
}

// A volume slide
void volume_slide_first(EffectContext& e) {
    if (xx(e) != 0) e.channel.volume_slide = xx(e);
}
void volume_slide_later(EffectContext& e) {
    volume_slide(e.channel);
}

// B position jump
void position_jump(EffectContext& e) {
    request_position_jump(e.module, xx(e), e.jump_seen);
}

// C set volume, unchecked
void set_volume(EffectContext& e) {
    e.channel.volume = xx(e);
    e.channel.update_flags |= UPDATE_VOLUME;
}

// D pattern break: the next order unless a jump earlier in the row chose one
void pattern_break(EffectContext& e) {
    request_pattern_break(e.module, xx(e), e.jump_seen != nullptr && *e.jump_seen);
}

// F speed below 32, tempo from 32
void speed_or_tempo(EffectContext& e) {
    set_speed_or_tempo(e.module, xx(e), e.rate);
}

// G set global volume
void set_global_volume(EffectContext& e) {
    e.module.global_volume = std::min<int32_t>(xx(e), 64);
    e.channel.update_flags |= UPDATE_VOLUME;
}

// H global volume slide: reaches the voices only when their volume is next pushed
void global_slide_first(EffectContext& e) {
    if (xx(e) != 0) e.module.global_volume_slide = xx(e);
}
void global_slide_later(EffectContext& e) {
    Module& m = e.module;
    const uint8_t up = m.global_volume_slide >> 4;
    const uint8_t down = m.global_volume_slide & 0x0F;
    if (up != 0) {
        m.global_volume = std::min(m.global_volume + up, 64);
    } else if (down != 0) {
        m.global_volume = std::max(m.global_volume - down, 0);
    }
}

// L set envelope position (volume envelope only)
void set_envelope_position(EffectContext& e) {
    const Instrument& ins = e.row_instrument;
    if ((ins.volume_flags & 1) == 0) return;
    MusicChannel& ch = e.channel;
    place_envelope({ch.volume_env_tick, ch.volume_env_point, ch.volume_env_fixed,
                    ch.volume_env_value, ch.volume_env_step, ch.volume_env_done},
                   ins.volume_envelope, ins.volume_point_count, xx(e));
}

// P panning slide
void pan_slide_first(EffectContext& e) {
    if (xx(e) == 0) return;
    e.channel.pan_slide = xx(e);
    e.channel.update_flags |= UPDATE_PAN;
}
void pan_slide_later(EffectContext& e) {
    MusicChannel& ch = e.channel;
    const uint8_t right = ch.pan_slide >> 4;
    const uint8_t left = ch.pan_slide & 0x0F;
    if (right != 0) {
        ch.pan = std::min(ch.pan + right, 255);
    } else if (left != 0) {
        ch.pan = std::max(ch.pan - left, 0);
    }
    ch.update_flags |= UPDATE_PAN;
}

// R multi retrigger
void retrigger_first(EffectContext& e) {
    if (xx(e) == 0) return;
    e.channel.retrig_interval = y(e);
    e.channel.retrig_volume = x(e);
}
void retrigger_later(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (ch.retrig_interval == 0 || e.module.tick % ch.retrig_interval != 0) return;
    if (ch.retrig_volume != 0) {
        ch.volume = std::clamp(retrigger_volume(ch.retrig_volume, ch.volume), 0, 64);
        ch.update_flags |= UPDATE_VOLUME;
    }
    ch.update_flags |= UPDATE_TRIGGER;
}

// T tremor
void tremor_first(EffectContext& e) {
    if (xx(e) != 0) {
        e.channel.tremor_on = x(e) + 1;
        e.channel.tremor_off = y(e) + 1;
    }
    apply_tremor(e.channel);
}
void tremor_later(EffectContext& e) {
    apply_tremor(e.channel);
}

// X extra-fine portamento, x = 1 up and x = 2 down
void extra_fine_porta(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (x(e) == 1) {
        if (y(e) != 0) ch.xfine_porta_up = y(e);
        slide_period(ch, -ch.xfine_porta_up);
    } else if (x(e) == 2) {
        if (y(e) != 0) ch.xfine_porta_down = y(e);
        slide_period(ch, ch.xfine_porta_down);
    }
}

// E1x fine portamento up, E2x down: once, at tick 0, with no limit
void fine_porta_up(EffectContext& e) {
    if (y(e) != 0) e.channel.fine_porta_up = y(e);
    slide_period(e.channel, -4 * e.channel.fine_porta_up);
}
void fine_porta_down(EffectContext& e) {
    if (y(e) != 0) e.channel.fine_porta_down = y(e);
    slide_period(e.channel, 4 * e.channel.fine_porta_down);
}

// E4x vibrato and E7x tremolo waveform controls
void vibrato_waveform(EffectContext& e) {
    e.channel.waveforms = static_cast<uint8_t>((e.channel.waveforms & 0xF0) | y(e));
}
void tremolo_waveform(EffectContext& e) {
    e.channel.waveforms = static_cast<uint8_t>((e.channel.waveforms & 0x0F) | (y(e) << 4));
}

// E5x set finetune, on the shared sample record; the placeholder stays all zero
void set_finetune(EffectContext& e) {
    if (&e.row_sample != &empty_sample) e.row_sample.finetune = static_cast<int8_t>(y(e));
}

// E6x pattern loop
void pattern_loop_first(EffectContext& e) {
    pattern_loop(e.module, e.channel.loop_row, e.channel.loop_count, y(e));
}

// E8x set coarse panning
void set_coarse_panning(EffectContext& e) {
    e.channel.pan = y(e) * 16;
    e.channel.update_flags |= UPDATE_PAN;
}

// E9x retrigger every y ticks (never at tick 0)
void retrigger_note_later(EffectContext& e) {
    if (y(e) == 0 || e.module.tick % y(e) != 0) return;
    e.channel.update_flags |= UPDATE_FREQUENCY | UPDATE_VOLUME | UPDATE_TRIGGER;
}

// EAx fine volume slide up, EBx down, one shared memory
void fine_volume_up(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (y(e) != 0) ch.fine_volume_slide = y(e);
    ch.volume = std::min(ch.volume + ch.fine_volume_slide, 64);
    ch.update_flags |= UPDATE_VOLUME;
}
void fine_volume_down(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (y(e) != 0) ch.fine_volume_slide = y(e);
    ch.volume = std::max(ch.volume - ch.fine_volume_slide, 0);
    ch.update_flags |= UPDATE_VOLUME;
}

// ECx note cut at tick y
void note_cut_later(EffectContext& e) {
    if (e.module.tick != y(e)) return;
    e.channel.volume = 0;
    e.channel.update_flags |= UPDATE_VOLUME;
}

// EDx note delay: the old note sounds on until tick y, when the row's note starts
constexpr uint8_t every_push = UPDATE_FREQUENCY | UPDATE_VOLUME | UPDATE_PAN | UPDATE_TRIGGER;
void note_delay_first(EffectContext& e) {
    MusicChannel& ch = e.channel;
    ch.volume = e.saved_volume;
    ch.period = e.saved_period;
    ch.pan = e.saved_pan;
    clear_flags(ch, every_push);
}
void note_delay_later(EffectContext& e) {
    MusicChannel& ch = e.channel;
    if (e.module.tick != y(e)) {
        clear_flags(ch, every_push);
        return;
    }
    channel_reset(ch, e.row_sample);
    ch.period = ch.note_period;
    ch.update_flags |= UPDATE_FREQUENCY;
    if (e.cell.volume != 0) volume_column_row(ch, e.cell.volume);
    ch.update_flags |= UPDATE_TRIGGER;
}

// EEx pattern delay, in ticks of the speed in force now
void pattern_delay(EffectContext& e) {
    request_pattern_delay(e.module, y(e));
}

// Extended commands, by the high nibble of the parameter.
constexpr EffectRule extended_rules[16] = {
    /* E0 (none)               */ {nothing, nothing},
    /* E1 fine porta up        */ {fine_porta_up, nothing},
    /* E2 fine porta down      */ {fine_porta_down, nothing},
    /* E3 (none)               */ {nothing, nothing},
    /* E4 vibrato waveform     */ {vibrato_waveform, nothing},
    /* E5 set finetune         */ {set_finetune, nothing},
    /* E6 pattern loop         */ {pattern_loop_first, nothing},
    /* E7 tremolo waveform     */ {tremolo_waveform, nothing},
    /* E8 set panning          */ {set_coarse_panning, nothing},
    /* E9 retrigger            */ {nothing, retrigger_note_later},
    /* EA fine volume up       */ {fine_volume_up, nothing},
    /* EB fine volume down     */ {fine_volume_down, nothing},
    /* EC note cut             */ {nothing, note_cut_later},
    /* ED note delay           */ {note_delay_first, note_delay_later},
    /* EE pattern delay        */ {pattern_delay, nothing},
    /* EF (none)               */ {nothing, nothing},
};

void extended_first(EffectContext& e) {
    extended_rules[x(e)].first_tick(e);
}
void extended_later(EffectContext& e) {
    extended_rules[x(e)].later_ticks(e);
}

// Effects by number; numbers past the end of the table do nothing.
constexpr EffectRule effect_rules[34] = {
    /*  0 arpeggio             */ {nothing, arpeggio_later},
    /*  1 portamento up        */ {porta_up_first, porta_up_later},
    /*  2 portamento down      */ {porta_down_first, porta_down_later},
    /*  3 tone portamento      */ {tone_porta_first, tone_porta_later},
    /*  4 vibrato              */ {vibrato_first, vibrato_later},
    /*  5 tone porta + vol     */ {tone_porta_slide_first, tone_porta_slide_later},
    /*  6 vibrato + vol        */ {vibrato_slide_first, vibrato_slide_later},
    /*  7 tremolo              */ {tremolo_first, tremolo_later},
    /*  8 set panning          */ {set_panning, nothing},
    /*  9 sample offset        */ {sample_offset, nothing},
    /* 10 A volume slide       */ {volume_slide_first, volume_slide_later},
    /* 11 B position jump      */ {position_jump, nothing},
    /* 12 C set volume         */ {set_volume, nothing},
    /* 13 D pattern break      */ {pattern_break, nothing},
    /* 14 E extended           */ {extended_first, extended_later},
    /* 15 F speed or tempo     */ {speed_or_tempo, nothing},
    /* 16 G global volume      */ {set_global_volume, nothing},
    /* 17 H global vol slide   */ {global_slide_first, global_slide_later},
    /* 18                      */ {nothing, nothing},
    /* 19                      */ {nothing, nothing},
    /* 20 K key off (row step) */ {nothing, nothing},
    /* 21 L envelope position  */ {set_envelope_position, nothing},
    /* 22                      */ {nothing, nothing},
    /* 23                      */ {nothing, nothing},
    /* 24                      */ {nothing, nothing},
    /* 25 P panning slide      */ {pan_slide_first, pan_slide_later},
    /* 26                      */ {nothing, nothing},
    /* 27 R multi retrigger    */ {retrigger_first, retrigger_later},
    /* 28                      */ {nothing, nothing},
    /* 29 T tremor             */ {tremor_first, tremor_later},
    /* 30                      */ {nothing, nothing},
    /* 31                      */ {nothing, nothing},
    /* 32                      */ {nothing, nothing},
    /* 33 X extra-fine porta   */ {extra_fine_porta, nothing},
};

const EffectRule* rule_for(uint8_t effect) {
    return effect < std::size(effect_rules) ? &effect_rules[effect] : nullptr;
}

}  // namespace

void slide_period(MusicChannel& ch, int32_t delta) {
    ch.period = std::clamp(ch.period + delta, -period_limit, period_limit);
}

void slide_pan(MusicChannel& ch, int32_t delta) {
    ch.pan = std::clamp(ch.pan + delta, -pan_limit, pan_limit);
    ch.update_flags |= UPDATE_PAN;
}

void effect_first_tick(EffectContext& e) {
    if (const EffectRule* rule = rule_for(e.cell.effect)) rule->first_tick(e);
}

void effect_later_tick(EffectContext& e) {
    if (const EffectRule* rule = rule_for(e.cell.effect)) rule->later_ticks(e);
}

void place_envelope(EnvelopeCursor c, const EnvelopePoint* p, uint8_t count, int32_t position) {
    // The search reads one point past the count: keep it inside the 20-point array.
    const int n = std::min<int>(count, 19);
    if (n == 0) return;
    int i = 0;
    while (i < n && position > p[i + 1].tick) ++i;
    c.point = i;
    if (i >= n - 1) {
        c.value = p[n - 1].value;
        c.done = 1;
        return;
    }
    c.done = 0;
    c.tick = position;
    // Wide arithmetic: point values beyond 64 from a damaged song must not overflow.
    const int64_t span = p[i + 1].tick - p[i].tick;
    const int64_t rise = (int64_t{p[i + 1].value} - p[i].value) * 65536;
    c.step = span == 0 ? 0 : static_cast<int32_t>(rise / span);
    c.point = i + 1;
    c.fixed = static_cast<int32_t>(int64_t{p[i].value} * 65536 +
                                   (position - p[i].tick) * int64_t{c.step});
    c.value = c.fixed >> 16;
}

}  // namespace yolka
