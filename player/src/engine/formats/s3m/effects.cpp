// ScreamTracker 3's commands A to Z as pairs: the action on the row's first tick and on each
// later tick. One memory per channel holds the last non-zero parameter of any command (or of a
// cell without one); D, E, F, I, J, K, L, Q, R and S read it, G, H/U, O and T their own.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "replay.h"
#include "s3m_loader.h"
#include "s3m_rules.h"
#include "song_position.h"

namespace yolka {

namespace {

using Action = void (*)(S3mContext&);

struct Command {
    Action first_tick;
    Action later_ticks;
    bool shared_memory;  // reads the one memory (every command writes it)
};

uint8_t x(const S3mContext& e) {
    return e.param >> 4;
}
uint8_t y(const S3mContext& e) {
    return e.param & 0x0F;
}

void nothing(S3mContext&) {}

void set_volume(MusicChannel& ch, int32_t volume) {
    ch.volume = std::clamp(volume, 0, 64);
    ch.update_flags |= UPDATE_VOLUME;
}

void stop_note(MusicChannel& ch) {
    set_volume(ch, 0);
    ch.sample = &empty_sample;
    ch.update_flags |= UPDATE_TRIGGER;
}

void set_period(S3mContext& e, int32_t period) {
    // A slide up that takes the period to 0 stops the note.
    if (period <= 0 && e.channel.sample != &empty_sample) stop_note(e.channel);
    e.channel.period = s3m_clamp_period(e.module, std::max(period, 1));
    e.channel.update_flags |= UPDATE_FREQUENCY;
}

// D: DxF slides up by x and DFy down by y once, on the first tick; D0F and DF0 slide by 15 on
// every tick, the first too; otherwise D0y slides down and Dx0 up on the later ticks (on every
// tick with the fast-slides flag), and with both nibbles set the slide goes down.
bool fine_volume_slide(uint8_t p) {
    const uint8_t up = p >> 4;
    const uint8_t down = p & 0x0F;
    return (down == 0x0F && up != 0) || (up == 0x0F && down != 0);
}
void volume_slide_step(S3mContext& e) {
    const uint8_t down = y(e);
    set_volume(e.channel, e.channel.volume + (down == 0 ? x(e) : -down));
}
void volume_slide_first(S3mContext& e) {
    if (fine_volume_slide(e.param)) {
        set_volume(e.channel, e.channel.volume + (y(e) == 0x0F ? x(e) : -y(e)));
    } else if ((e.module.format_flags & s3m_fast_slides) != 0 || e.param == 0x0F ||
               e.param == 0xF0) {
        volume_slide_step(e);
    }
}
void volume_slide_later(S3mContext& e) {
    if (!fine_volume_slide(e.param)) volume_slide_step(e);
}

// E and F: Ex/Fx with x below E0 slide on the later ticks by 4x, EFx/FFx once by 4x, EEx/FEx
// once by x (a period step).
void porta(S3mContext& e, int32_t direction, bool first) {
    const uint8_t p = e.param;
    if (p >= 0xE0) {
        if (!first) return;
        const int32_t step = p >= 0xF0 ? 4 * (p & 0x0F) : (p & 0x0F);
        set_period(e, e.channel.period + direction * step * s3m_period_steps);
    } else if (!first) {
        set_period(e, e.channel.period + direction * 4 * p * s3m_period_steps);
    }
}
void porta_down_first(S3mContext& e) {
    porta(e, 1, true);
}
void porta_down_later(S3mContext& e) {
    porta(e, 1, false);
}
void porta_up_first(S3mContext& e) {
    porta(e, -1, true);
}
void porta_up_later(S3mContext& e) {
    porta(e, -1, false);
}

// G: own memory; with glissando on, the pitch heard moves in semitones.
void tone_porta_first(S3mContext& e) {
    if (e.cell.param != 0) e.channel.porta_speed = e.cell.param;
}
void tone_porta_step(S3mContext& e) {
    MusicChannel& ch = e.channel;
    const int32_t stride = 4 * ch.porta_speed * s3m_period_steps;
    if (ch.period < ch.porta_target) {
        ch.period = std::min(ch.period + stride, ch.porta_target);
    } else if (ch.period > ch.porta_target) {
        ch.period = std::max(ch.period - stride, ch.porta_target);
    }
    if (ch.glissando != 0) {
        ch.period_offset += s3m_semitone_period(ch.period, ch.base_rate) - ch.period;
    }
    ch.update_flags |= UPDATE_FREQUENCY;
}

// Waveforms for vibrato and tremolo over 64 positions, -255..255; the fourth (random in
// ScreamTracker) plays as the sine, so that a song renders the same every time.
int32_t wave(uint8_t waveform, uint8_t pos) {
    static const struct Sine {
        int32_t value[64];
        Sine() {
            for (int i = 0; i < 64; ++i)
                value[i] =
                    static_cast<int32_t>(std::lround(255.0 * std::sin(i * 3.14159265358979 / 32)));
        }
    } sine;
    pos &= 63;
    switch (waveform & 3) {
        case 1:
            return 255 - pos * 8;
        case 2:
            return pos < 32 ? 255 : -255;
        default:
            return sine.value[pos];
    }
}

// H and U: own memory for speed and depth, shared between the two. The first tick shows the
// position reached, the later ones move it on after showing it (as openmpt123 and xmp play it).
void vibrato_show(S3mContext& e, int shift) {
    MusicChannel& ch = e.channel;
    const int32_t w = wave(ch.waveforms & 0x0F, static_cast<uint8_t>(ch.vibrato_pos));
    ch.period_offset += (w * ch.vibrato_depth * s3m_period_steps) >> shift;
}
void vibrato_step(S3mContext& e, int shift) {
    MusicChannel& ch = e.channel;
    vibrato_show(e, shift);
    ch.vibrato_pos = static_cast<int8_t>((ch.vibrato_pos + ch.vibrato_speed) & 63);
}
void vibrato_memory(S3mContext& e) {
    if ((e.cell.param >> 4) != 0) e.channel.vibrato_speed = e.cell.param >> 4;
    if ((e.cell.param & 0x0F) != 0) e.channel.vibrato_depth = e.cell.param & 0x0F;
}
void vibrato_first(S3mContext& e) {
    vibrato_memory(e);
    vibrato_show(e, 5);
}
void fine_vibrato_first(S3mContext& e) {
    vibrato_memory(e);
    vibrato_show(e, 7);
}
void vibrato_later(S3mContext& e) {
    vibrato_step(e, 5);
}
void fine_vibrato_later(S3mContext& e) {
    vibrato_step(e, 7);
}

// I: x + 1 ticks on, y + 1 off, the count running on across rows.
void tremor(S3mContext& e) {
    MusicChannel& ch = e.channel;
    const int on = x(e) + 1;
    const int off = y(e) + 1;
    if (ch.tremor_count >= on) ch.volume_offset = -ch.volume;
    ch.tremor_count =
        static_cast<uint8_t>(ch.tremor_count + 1 >= on + off ? 0 : ch.tremor_count + 1);
    ch.update_flags |= UPDATE_VOLUME;
}

// J: the note, then x and y semitones above it, a tick each.
void arpeggio(S3mContext& e) {
    MusicChannel& ch = e.channel;
    const int phase = e.module.tick % 3;
    if (phase == 0) return;
    const int semitones = phase == 1 ? x(e) : y(e);
    ch.period_offset +=
        s3m_period(ch.real_note + semitones, ch.base_rate) - s3m_period(ch.real_note, ch.base_rate);
    ch.update_flags |= UPDATE_FREQUENCY;
}

// K and L: vibrato or tone portamento with their own memories, and D's slide.
void vibrato_slide_first(S3mContext& e) {
    vibrato_show(e, 5);
    volume_slide_first(e);
}
void vibrato_slide_later(S3mContext& e) {
    vibrato_step(e, 5);
    volume_slide_later(e);
}
void porta_slide_later(S3mContext& e) {
    tone_porta_step(e);
    volume_slide_later(e);
}

// O: own memory; from xx * 256 frames into the sample, when the row starts a note. Later notes
// without an instrument start there too, until a note with one.
void sample_offset(S3mContext& e) {
    MusicChannel& ch = e.channel;
    if (e.cell.param != 0) ch.sample_offset = e.cell.param;
    if (!e.note_started) return;
    ch.offset_held = 1;
    s3m_start_at_offset(e);
}

}  // namespace

void s3m_start_at_offset(S3mContext& e) {
    MusicChannel& ch = e.channel;
    if (ch.sample == nullptr) return;
    const uint32_t offset = static_cast<uint32_t>(ch.sample_offset) * 256u;
    const Sample& s = *ch.sample;
    const uint32_t end = s.loop_start + s.loop_length;
    if (offset < end) {
        ch.voice->start_offset = offset;
    } else if (s.loop_mode == 2 && s.loop_length != 0) {
        // Past the loop's end the offset wraps round the loop.
        ch.voice->start_offset = s.loop_start + (offset - s.loop_start) % s.loop_length;
    } else {
        ch.volume = 0;  // past the end of a sample without a loop: nothing to play
    }
}

namespace {

// Q: the count of ticks runs on across rows (a new note restarts it); every y ticks (Qx0: every
// tick) the note starts again, its volume changed by x.
void retrigger(S3mContext& e) {
    MusicChannel& ch = e.channel;
    if (ch.retrig_count >= std::max<int>(y(e), 1)) {
        ch.retrig_count = 0;
        set_volume(ch, retrigger_volume(x(e), ch.volume));
        ch.update_flags |= UPDATE_TRIGGER;
    }
    if (ch.retrig_count < 255) ++ch.retrig_count;
}

// R: tremolo, speed and depth from the shared parameter, shown and moved on as the vibrato is;
// its depth is on half the vibrato's scale (as openmpt123 plays it).
void tremolo_show(S3mContext& e) {
    MusicChannel& ch = e.channel;
    if (x(e) != 0) ch.tremolo_speed = x(e);
    if (y(e) != 0) ch.tremolo_depth = y(e);
    const int32_t w =
        wave(static_cast<uint8_t>(ch.waveforms >> 4), static_cast<uint8_t>(ch.tremolo_pos));
    const int32_t delta = (w * ch.tremolo_depth) >> 7;
    ch.volume_offset = std::clamp(ch.volume + delta, 0, 64) - ch.volume;
    ch.update_flags |= UPDATE_VOLUME;
}
void tremolo_later(S3mContext& e) {
    MusicChannel& ch = e.channel;
    tremolo_show(e);
    ch.tremolo_pos = static_cast<int8_t>((ch.tremolo_pos + ch.tremolo_speed) & 63);
}

// S: by the parameter's high nibble.
void special_first(S3mContext& e) {
    MusicChannel& ch = e.channel;
    switch (x(e)) {
        case 0x1:
            ch.glissando = y(e);
            break;
        case 0x2:
            // The note this row starts plays at the rate the finetune names.
            ch.base_rate = s3m_finetune_rate(y(e));
            if (e.note_started) {
                set_period(e, s3m_period(ch.real_note, ch.base_rate));
                ch.note_period = ch.period;
            }
            break;
        case 0x3:
            ch.waveforms = static_cast<uint8_t>((ch.waveforms & 0xF0) | y(e));
            break;
        case 0x4:
            ch.waveforms = static_cast<uint8_t>((ch.waveforms & 0x0F) | y(e) << 4);
            break;
        case 0x8:
            ch.pan = s3m_pan(y(e));
            ch.update_flags |= UPDATE_PAN;
            break;
        default:
            break;  // B and E move the song position (s3m_timing_cell); C and D act later
    }
}
void special_later(S3mContext& e) {
    MusicChannel& ch = e.channel;
    // Counted from the row's start, anew on each repetition of a delayed row.
    const int32_t row_tick = e.module.speed > 0 ? e.module.tick % e.module.speed : e.module.tick;
    if (row_tick != y(e)) return;
    if (x(e) == 0xC) {
        // The note stops, as a cut in the note column stops it: a later Qxy has nothing to
        // start again.
        stop_note(ch);
    } else if (x(e) == 0xD) {
        s3m_start_cell(e.module, ch, e.cell);
        e.note_started = e.cell.note >= 1 && e.cell.note <= 120;
    }
}

// V: the song's volume, 0..64.
void global_volume(S3mContext& e) {
    if (e.cell.param <= 64) e.module.global_volume = e.cell.param;
}

// X: panning 00 (left) .. 80 (right), A4 the middle.
void set_panning(S3mContext& e) {
    const uint8_t p = e.cell.param;
    if (p > 0x80 && p != 0xA4) return;
    const int32_t right = p == 0xA4 ? 0x40 : p;
    e.channel.pan = s3m_pan_of_256(right * 2);
    e.channel.update_flags |= UPDATE_PAN;
}

// T: T0x and T1x slide the tempo on each later tick (the row tick has set the memory).
void tempo_slide(S3mContext& e) {
    if (const int32_t by = s3m_tempo_slide(e.channel.tempo_memory); by != 0) {
        slide_tempo(e.module, by, e.rate);
    }
}

// Commands by letter (A = 1); A, B, C, T and SB/SE move the song position and are taken by the
// timing rules.
constexpr Command commands[27] = {
    /*   (none)              */ {nothing, nothing, false},
    /* A speed               */ {nothing, nothing, false},
    /* B position jump       */ {nothing, nothing, false},
    /* C pattern break       */ {nothing, nothing, false},
    /* D volume slide        */ {volume_slide_first, volume_slide_later, true},
    /* E portamento down     */ {porta_down_first, porta_down_later, true},
    /* F portamento up       */ {porta_up_first, porta_up_later, true},
    /* G tone portamento     */ {tone_porta_first, tone_porta_step, false},
    /* H vibrato             */ {vibrato_first, vibrato_later, false},
    /* I tremor              */ {tremor, tremor, true},
    /* J arpeggio            */ {arpeggio, arpeggio, true},
    /* K vibrato + D         */ {vibrato_slide_first, vibrato_slide_later, true},
    /* L tone porta + D      */ {volume_slide_first, porta_slide_later, true},
    /* M                     */ {nothing, nothing, false},
    /* N                     */ {nothing, nothing, false},
    /* O sample offset       */ {sample_offset, nothing, false},
    /* P                     */ {nothing, nothing, false},
    /* Q retrigger           */ {retrigger, retrigger, true},
    /* R tremolo             */ {tremolo_show, tremolo_later, true},
    /* S special             */ {special_first, special_later, true},
    /* T tempo               */ {nothing, tempo_slide, false},
    /* U fine vibrato        */ {fine_vibrato_first, fine_vibrato_later, false},
    /* V global volume       */ {global_volume, nothing, false},
    /* W                     */ {nothing, nothing, false},
    /* X panning             */ {set_panning, nothing, false},
    /* Y                     */ {nothing, nothing, false},
    /* Z                     */ {nothing, nothing, false},
};

const Command& command_of(uint8_t effect) {
    return commands[effect < std::size(commands) ? effect : 0];
}

}  // namespace

uint8_t s3m_effect_param(MusicChannel& ch, const NoteCell& c) {
    if (c.param != 0) ch.shared_memory = c.param;
    return command_of(c.effect).shared_memory ? ch.shared_memory : c.param;
}

void s3m_effect_first_tick(S3mContext& e) {
    command_of(e.cell.effect).first_tick(e);
}

void s3m_effect_later_tick(S3mContext& e) {
    command_of(e.cell.effect).later_ticks(e);
}

}  // namespace yolka
