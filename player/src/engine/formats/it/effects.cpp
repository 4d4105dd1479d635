// IT's effects A to Z and the volume column, with IT's memories: D, K and L share one; E, F and
// G share one unless the song asks for compatible Gxx, where G keeps its own; H, U and the volume
// column's vibrato share one; the volume column's four slides share one of their own.
#include <algorithm>
#include <cmath>

#include "it_replay.h"
#include "mixer.h"
#include "song_position.h"
#include "track_row.h"

namespace yolka {

namespace {

// One sine cycle in 256 steps, -64 to 64, so that a uint8_t position wraps round the table by
// itself: position 64 gives 64, position 192 gives -64.
struct Waves {
    int8_t sine[256];
    Waves() {
        for (int i = 0; i < 256; ++i) {
            sine[i] =
                static_cast<int8_t>(std::lround(64.0 * std::sin(i * 3.14159265358979 / 128.0)));
        }
    }
};
const Waves waves;

// A linear congruential step on the track's own state, so one track's draws do not disturb
// another's. The high half is returned because the low bits of such a generator repeat quickly.
uint32_t next_random(ItTrack& t) {
    t.random = t.random * 1103515245u + 12345u;
    return t.random >> 16;
}

// The wave's height at `pos`: a sine, a ramp falling from 64 to -63, a square of 64 then 0, or a
// random value from -64 to 63. The random wave ignores `pos` and advances the track's sequence at
// each call.
int32_t wave(ItTrack& t, uint8_t type, uint8_t pos) {
    switch (type & 3) {
        case 0:
            return waves.sine[pos];
        case 1:
            return 64 - pos / 2;
        case 2:
            return pos < 128 ? 64 : 0;
        default:
            return static_cast<int32_t>(next_random(t) & 127) - 64;
    }
}

bool shares_g(const ItSong& song) {
    return (song.flags & it_compatible_gxx) == 0;
}

void volume_slide(int32_t& v, int32_t by, int32_t top) {
    v = std::clamp(v + by, 0, top);
}

// Dxy's shape: fine on the first tick (DxF, DFx), plain on later ticks (Dx0, D0x); D0F and DF0
// slide on the first tick too.
void slide_xy(uint8_t p, bool first, int32_t& v, int32_t top) {
    // For example, 0x4F adds 4 on the first tick, 0xF4 takes 4 off on the first tick, and 0x40
    // adds 4 on each later tick. With both nibbles set and neither of them 0xF, as in 0x42,
    // nothing moves; 0xFF counts as a fine slide up by 15.
    const int hi = p >> 4;
    const int lo = p & 0x0F;
    if (lo == 0xF && hi != 0) {
        if (first) volume_slide(v, hi, top);
    } else if (hi == 0xF && lo != 0) {
        if (first) volume_slide(v, -lo, top);
    } else if (lo == 0) {
        if (!first || hi == 0xF) volume_slide(v, hi, top);
    } else if (hi == 0) {
        if (!first || lo == 0xF) volume_slide(v, -lo, top);
    }
}

// Pxy: the high nibble moves the pan left, the low one right (Dxy's shape otherwise).
void pan_slide(ItTrack& t, uint8_t p, bool first) {
    // The slide runs on the distance from the right edge, so that slide_xy's "up" becomes a move
    // to the left: pan 32 with 0x40 on a later tick takes left from 32 to 36, and the pan to 28.
    int32_t left = 64 - t.pan;
    slide_xy(p, first, left, 64);
    t.pan = t.note_pan = 64 - left;
}

// A parameter of zero means the last one given, so zero itself can never be stored.
uint8_t remember(uint8_t& memory, uint8_t param) {
    if (param != 0) memory = param;
    return memory;
}

// Moves the pitch towards porta_target and stops there. It needs porta_active to be set and clears
// it on arrival, so further calls do nothing until a new target is given.
void tone_porta(ItContext& c, int32_t speed) {
    MusicChannel& ch = c.ch;
    if (ch.it.porta_active == 0 || speed == 0) return;
    const bool linear = (c.song.flags & it_linear_slides) != 0;
    // Linear: higher is higher; periods: lower is higher.
    const bool up = linear ? ch.it.porta_target > ch.period : ch.it.porta_target < ch.period;
    it_slide_pitch(c.song, ch, speed * 4, up);
    const bool reached =
        linear ? (up ? ch.period >= ch.it.porta_target : ch.period <= ch.it.porta_target)
               : (up ? ch.period <= ch.it.porta_target : ch.period >= ch.it.porta_target);
    // A step may go past the target, so the pitch is put exactly on it; without this the next tick
    // would turn round and slide back.
    if (reached) {
        ch.period = ch.it.porta_target;
        ch.it.porta_active = 0;
    }
}

void vibrato(ItContext& c, int32_t fine) {
    ItTrack& t = c.ch.it;
    const bool old = (c.song.flags & it_old_effects) != 0;
    // The position moves before it is read, so the vibrato's first tick is already off the note.
    t.vibrato_pos = static_cast<uint8_t>(t.vibrato_pos + t.vibrato_speed * 4);
    int32_t depth = wave(t, t.vibrato_wave, t.vibrato_pos) * t.vibrato_depth * (old ? 2 : 1);
    // The fine form has a quarter of the depth: at the sine's top, depth 4 gives 64 * 4 / 4 = 64,
    // which is 4 units after the division by 16.
    depth = fine != 0 ? depth / 4 : depth;
    // 64 linear units a semitone: depth 1 is a sixteenth of a semitone at the wave's top. Old
    // effects swing the other way, down first.
    const int32_t units = old ? -depth / 16 : depth / 16;
    const bool linear = (c.song.flags & it_linear_slides) != 0;
    // Units count upwards in pitch, and a period falls as the pitch rises, hence the change of
    // sign. The shift is kept apart from pitch_shift so that first_tick_vibrato can apply it again
    // without moving the wave.
    t.vibrato_shift = linear ? units : -units;
    t.pitch_shift += t.vibrato_shift;
}

// The vibrato of a row's first tick: with old effects it does not move, and the pitch stays
// where the last tick's left it.
void first_tick_vibrato(ItContext& c, int32_t fine) {
    if ((c.song.flags & it_old_effects) == 0) {
        vibrato(c, fine);
    } else {
        c.ch.it.pitch_shift += c.ch.it.vibrato_shift;
    }
}

// Reads the wave before moving the position, the reverse of vibrato. The greatest depth, 15,
// swings the volume by 64 * 15 / 32 = 30 at the wave's top.
void tremolo(ItContext& c) {
    ItTrack& t = c.ch.it;
    t.volume_shift += wave(t, t.tremolo_wave, t.tremolo_pos) * t.tremolo_depth / 32;
    t.tremolo_pos = static_cast<uint8_t>(t.tremolo_pos + t.tremolo_speed * 4);
}

// Panbrello moves the note's pan on every tick of its rows, the first too, and the last offset
// holds on the rows after it until a new note or a new pan.
void panbrello(ItContext& c) {
    ItTrack& t = c.ch.it;
    t.pan_shift = wave(t, t.panbrello_wave, t.panbrello_pos) * t.panbrello_depth / 32;
    t.panbrello_pos = static_cast<uint8_t>(t.panbrello_pos + t.panbrello_speed);
}

// Each nibble has its own memory: 0x40 sets the speed to 4 and keeps the depth, 0x03 does the
// reverse.
void set_vibrato(ItTrack& t, uint8_t p) {
    if ((p >> 4) != 0) t.vibrato_speed = p >> 4;
    if ((p & 0x0F) != 0) t.vibrato_depth = p & 0x0F;
}

// The volume column's tone portamento speeds.
constexpr uint8_t column_porta[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

void volume_column(ItContext& c, bool first) {
    if (c.cell.volume == 0) return;
    const int v = c.cell.volume - 1;
    ItTrack& t = c.ch.it;
    MusicChannel& ch = c.ch;
    if (v >= 65 && v <= 104) {
        const int x = (v - 65) % 10;
        const uint8_t amount = remember(t.mem_volume_column, static_cast<uint8_t>(x));
        // Fine slides once a row, however often SEx repeats it.
        if (v < 75) {
            if (first && !c.repeat) volume_slide(ch.volume, amount, 64);
        } else if (v < 85) {
            if (first && !c.repeat) volume_slide(ch.volume, -amount, 64);
        } else if (v < 95) {
            if (!first) volume_slide(ch.volume, amount, 64);
        } else if (!first) {
            volume_slide(ch.volume, -amount, 64);
        }
    } else if (v >= 105 && v <= 124) {
        const int x = (v - 105) % 10;
        uint8_t& memory = t.mem_efg;
        if (x != 0) memory = static_cast<uint8_t>(x * 4);
        if (!first) it_slide_pitch(c.song, ch, memory * 4, v >= 115);
    } else if (v >= 193 && v <= 202) {
        uint8_t& memory = shares_g(c.song) ? t.mem_efg : t.mem_g;
        if (v != 193) memory = column_porta[v - 193];
        if (!first) tone_porta(c, memory);
    } else if (v >= 203 && v <= 212) {
        if (v != 203) t.vibrato_depth = static_cast<uint8_t>(v - 203);
        if (first) {
            first_tick_vibrato(c, 0);
        } else {
            vibrato(c, 0);
        }
    }
}

// The note's velocity for a macro's v (0..127): its volume through the channel's, the sample's,
// the instrument's and the song's, 128 at the top of all; with the volume envelope and the fade,
// its u.
int32_t macro_volume(const ItContext& c, bool envelope) {
    const ItTrack& t = c.ch.it;
    const ItSong& song = c.song;
    const bool instruments = (song.flags & it_instrument_mode) != 0 && t.instrument >= 1 &&
                             t.instrument <= song.instrument_count;
    const ItInstrument* ins = instruments ? &song.instruments[t.instrument - 1] : nullptr;
    const int64_t sample_volume = t.sample >= 1 && t.sample <= c.module.instrument_count
                                      ? song.samples[t.sample - 1].global_volume
                                      : 64;
    int64_t v = int64_t{std::clamp(c.ch.volume, 0, 64)} * t.channel_volume * sample_volume *
                (ins != nullptr ? ins->global_volume : 128) *
                std::clamp(c.module.global_volume, 0, 128) * 128;
    v /= int64_t{64} * 64 * 64 * 128 * 128;
    if (envelope && ins != nullptr) {
        // The envelope where the note is now: at its first node for a note of this row.
        const ItEnvelope& e = ins->envelope[it_volume_env];
        if (t.env_on[it_volume_env] != 0 && e.count != 0) {
            const int32_t pos = t.env_pos[it_volume_env];
            int i = 0;
            while (i + 1 < e.count && pos >= e.tick[i + 1]) ++i;
            int32_t value = e.value[i];
            if (i + 1 < e.count && pos > e.tick[i]) {
                value +=
                    (e.value[i + 1] - e.value[i]) * (pos - e.tick[i]) / (e.tick[i + 1] - e.tick[i]);
            }
            v = v * std::clamp(value, 0, 64) / 64;
        }
        // The fade as this tick leaves it.
        const int64_t fade = t.fading != 0 ? std::max(t.fade - ins->fadeout, 0) : t.fade;
        v = v * fade / 1024;
    }
    return static_cast<int32_t>(std::min<int64_t>(v, 127));
}

// Zxx: runs the macro SFx chose (Z00..Z7F) or a fixed one (Z80..ZFF), after the row's note, and
// follows the filter messages among the bytes it sends; a value of 0x80 or more leaves the
// setting alone.
void macro(ItContext& c, uint8_t p) {
    ItTrack& t = c.ch.it;
    const ItMacro& m = p < 0x80 ? c.song.parametered[t.macro] : c.song.fixed[p - 0x80];
    uint8_t bytes[32];
    for (int i = 0; i < m.length; ++i) {
        int32_t b = m.entry[i];
        switch (b) {
            case it_macro_letter + 'z':
                b = p;
                break;
            case it_macro_letter + 'n':
                b = t.row_note;
                break;
            case it_macro_letter + 'h':
                b = static_cast<int32_t>(&c.ch - c.engine.channels);
                break;
            case it_macro_letter + 'o':
                b = t.mem_o;
                break;
            case it_macro_letter + 'v':
            case it_macro_letter + 'u':
                b = macro_volume(c, b == it_macro_letter + 'u');
                break;
            default:
                if (b >= it_macro_letter) b = 0;
                break;
        }
        bytes[i] = static_cast<uint8_t>(b);
    }
    // Each message takes effect as it comes (Impulse Tracker sets the filter at each).
    const auto open = [&t] { return t.cutoff >= 127 && t.resonance == 0; };
    for (int i = 0; i + 3 < m.length; ++i) {
        if (bytes[i] != 0xF0 || bytes[i + 1] != 0xF0 || bytes[i + 2] > 1) continue;
        const uint8_t cutoff = t.cutoff;
        const uint8_t resonance = t.resonance;
        if (bytes[i + 3] < 0x80) (bytes[i + 2] == 0 ? t.cutoff : t.resonance) = bytes[i + 3];
        if (open() && (cutoff < 127 || resonance != 0)) {
            t.passed = 1;
            t.passed_cutoff = cutoff;
            t.passed_resonance = resonance;
        } else if (!open()) {
            t.passed = 0;
        }
        i += 3;
    }
}

// Qxy: every x ticks the note starts again, its volume changed by y; a note that has played out
// stays silent.
void retrigger(ItContext& c) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const int interval = std::max(t.mem_q & 0x0F, 1);
    if (++t.retrig_count < interval) return;
    t.retrig_count = 0;
    if (ch.voice->sample == nullptr) return;
    static constexpr int8_t add[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    const int x = t.mem_q >> 4;
    int32_t v = ch.volume + add[x];
    if (x == 6) v = v * 2 / 3;
    if (x == 7) v /= 2;
    if (x == 14) v = v * 3 / 2;
    if (x == 15) v *= 2;
    ch.volume = std::clamp(v, 0, 64);
    ch.update_flags |= UPDATE_TRIGGER;
}

// The Sxy commands of a first tick.
void s_command(ItContext& c, uint8_t p) {
    ItTrack& t = c.ch.it;
    const int x = p & 0x0F;
    switch (p >> 4) {
        case 0x3:
            t.vibrato_wave = static_cast<uint8_t>(x & 3);
            break;
        case 0x4:
            t.tremolo_wave = static_cast<uint8_t>(x & 3);
            break;
        case 0x5:
            t.panbrello_wave = static_cast<uint8_t>(x & 3);
            break;
        case 0x7:
            // S70..S72 act on the track's background notes, S73..S76 set the playing note's
            // new-note action, S77..S7C turn its envelopes off and on.
            if (x <= 2) it_past_notes(c, x);
            if (x >= 3 && x <= 6) t.nna = static_cast<uint8_t>(x - 3);
            if (x >= 7 && x <= 12) t.env_on[(x - 7) / 2] = (x & 1) == 0 ? 1 : 0;
            break;
        case 0x8:
            t.pan = t.note_pan = (x * 64 + 7) / 15;
            t.pan_shift = 0;
            t.surround = 0;
            break;
        case 0x9:
            if (x == 1) t.surround = 1;
            if (x == 0) t.surround = 0;
            break;
        case 0xA:
            t.high_offset = static_cast<uint8_t>(x);
            break;
        case 0xC:
            t.cut_tick = x == 0 ? 1 : x;
            break;
        case 0xF:
            t.macro = static_cast<uint8_t>(x);
            break;
        default:
            break;
    }
}

}  // namespace

void it_slide_pitch(const ItSong& song, MusicChannel& ch, int32_t units, bool up) {
    // Slides stop far beyond hearing either way, so that a song looping for days cannot run the
    // pitch out of range.
    const int64_t by = up ? units : -units;
    if ((song.flags & it_linear_slides) != 0) {
        ch.period = static_cast<int32_t>(std::clamp<int64_t>(ch.period + by, -16384, 16384));
    } else {
        // Up lowers the period here. The lower bound of 1 also keeps it a valid divisor, since the
        // frequency is it_period_clock divided by the period.
        ch.period = static_cast<int32_t>(std::clamp<int64_t>(int64_t{ch.period} - by, 1, 1 << 30));
    }
}

void it_effects_first_tick(ItContext& c, bool note_started) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const uint8_t p = c.cell.param;
    volume_column(c, true);
    switch (c.cell.effect) {
        case it_d:
            slide_xy(remember(t.mem_d, p), true, ch.volume, 64);
            break;
        case it_e:
        case it_f: {
            const uint8_t m = remember(t.mem_efg, p);
            if (!shares_g(c.song) && p != 0) t.mem_efg = p;
            if ((m >> 4) == 0xF) it_slide_pitch(c.song, ch, (m & 0x0F) * 4, c.cell.effect == it_f);
            if ((m >> 4) == 0xE) it_slide_pitch(c.song, ch, m & 0x0F, c.cell.effect == it_f);
            break;
        }
        case it_g:
            remember(shares_g(c.song) ? t.mem_efg : t.mem_g, p);
            break;
        case it_h:
        case it_u:
            set_vibrato(t, p);
            first_tick_vibrato(c, c.cell.effect == it_u ? 1 : 0);
            break;
        case it_i:
            remember(t.mem_i, p);
            break;
        case it_j:
            remember(t.mem_j, p);
            break;
        case it_k:
            remember(t.mem_d, p);
            slide_xy(t.mem_d, true, ch.volume, 64);
            first_tick_vibrato(c, 0);
            break;
        case it_l:
            remember(t.mem_d, p);
            slide_xy(t.mem_d, true, ch.volume, 64);
            break;
        case it_m:
            if (p <= 64) t.channel_volume = p;
            break;
        case it_n: {
            int32_t v = t.channel_volume;
            slide_xy(remember(t.mem_n, p), true, v, 64);
            t.channel_volume = static_cast<uint8_t>(v);
            break;
        }
        case it_o:
            remember(t.mem_o, p);
            if (note_started && ch.sample != nullptr) {
                const uint32_t offset = t.high_offset * 65536u + t.mem_o * 256u;
                const uint32_t length = ch.sample->loop_start + ch.sample->loop_length;
                uint32_t at = offset;
                if (offset >= length)
                    at = (c.song.flags & it_old_effects) != 0 && length > 0 ? length - 1 : 0;
                const bool jump = offset < length || (c.song.flags & it_old_effects) != 0;
                MixVoice& v = *ch.voice;
                if ((ch.update_flags & UPDATE_TRIGGER) != 0) {
                    if (jump) v.start_offset = at;
                } else if (jump && v.sample == ch.sample) {
                    // Beside a tone portamento the note plays on, from the offset.
                    if (v.deferred_frames != 0 || v.deferred_distance != 0) settle_voice(v);
                    v.position = at;
                    v.position_frac = 0;
                    v.direction = 1;
                }
            }
            break;
        case it_p:
            pan_slide(t, remember(t.mem_p, p), true);
            break;
        case it_q:
            remember(t.mem_q, p);
            // The count runs on through the rows' first ticks; a new note starts it afresh.
            if (!note_started) retrigger(c);
            break;
        case it_r:
            if ((p >> 4) != 0) t.tremolo_speed = p >> 4;
            if ((p & 0x0F) != 0) t.tremolo_depth = p & 0x0F;
            // Like vibrato, tremolo acts on the row's first tick too; with Old Effects it reads
            // the wave there without moving on.
            if ((c.song.flags & it_old_effects) == 0) {
                tremolo(c);
            } else {
                t.volume_shift += wave(t, t.tremolo_wave, t.tremolo_pos) * t.tremolo_depth / 32;
            }
            break;
        case it_s:
            s_command(c, remember(t.mem_s, p));
            break;
        case it_v:
            if (p <= 128) c.module.global_volume = p;
            break;
        case it_w:
            slide_xy(remember(t.mem_w, p), true, c.module.global_volume, 128);
            break;
        case it_x:
            t.pan = t.note_pan = std::min((p + 2) / 4, 64);
            t.pan_shift = 0;
            t.surround = 0;
            break;
        case it_y:
            if ((p >> 4) != 0) t.panbrello_speed = p >> 4;
            if ((p & 0x0F) != 0) t.panbrello_depth = p & 0x0F;
            panbrello(c);
            break;
        case it_z:
            macro(c, p);
            break;
        default:
            break;
    }
    if (t.cut_tick == 0) ch.volume = 0;
}

void it_effects_later_tick(ItContext& c) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    volume_column(c, false);
    const int32_t tick = c.module.speed > 0 ? c.tick % c.module.speed : c.tick;
    switch (c.cell.effect) {
        case it_d:
            slide_xy(t.mem_d, false, ch.volume, 64);
            break;
        case it_e:
        case it_f:
            if (t.mem_efg < 0xE0) it_slide_pitch(c.song, ch, t.mem_efg * 4, c.cell.effect == it_f);
            break;
        case it_g:
            tone_porta(c, shares_g(c.song) ? t.mem_efg : t.mem_g);
            break;
        case it_h:
        case it_u:
            vibrato(c, c.cell.effect == it_u ? 1 : 0);
            break;
        case it_i: {
            const bool old = (c.song.flags & it_old_effects) != 0;
            const int on = (t.mem_i >> 4) + (old ? 1 : 0);
            const int off = (t.mem_i & 0x0F) + (old ? 1 : 0);
            const int period = std::max(on, 1) + std::max(off, 1);
            if (t.tremor_count % period >= std::max(on, 1)) t.volume_shift = -64;
            ++t.tremor_count;
            break;
        }
        case it_j: {
            const int step = tick % 3;
            const int semis = step == 1 ? t.mem_j >> 4 : step == 2 ? t.mem_j & 0x0F : 0;
            const bool linear = (c.song.flags & it_linear_slides) != 0;
            if (linear) {
                t.pitch_shift += semis * 64;
            } else if (semis != 0) {
                const double ratio = std::pow(2.0, semis / 12.0);
                t.pitch_shift += static_cast<int32_t>(ch.period / ratio) - ch.period;
            }
            break;
        }
        case it_k:
            slide_xy(t.mem_d, false, ch.volume, 64);
            vibrato(c, 0);
            break;
        case it_l:
            slide_xy(t.mem_d, false, ch.volume, 64);
            tone_porta(c, shares_g(c.song) ? t.mem_efg : t.mem_g);
            break;
        case it_n: {
            int32_t v = t.channel_volume;
            slide_xy(t.mem_n, false, v, 64);
            t.channel_volume = static_cast<uint8_t>(v);
            break;
        }
        case it_p:
            pan_slide(t, t.mem_p, false);
            break;
        case it_q:
            retrigger(c);
            break;
        case it_r:
            tremolo(c);
            break;
        case it_t:
            if (const int32_t by = it_tempo_slide(t.mem_t); by != 0) {
                slide_tempo(c.module, by, c.engine.rate);
            }
            break;
        case it_w:
            slide_xy(t.mem_w, false, c.module.global_volume, 128);
            break;
        case it_y:
            panbrello(c);
            break;
        default:
            break;
    }
    // SCx stops the note as ^^^ does: a volume command cannot bring it back, a note can.
    if (t.cut_tick >= 0 && c.tick == t.cut_tick) {
        ch.volume = 0;
        t.playing = 0;
        t.stopped = 1;
        t.cut_tick = -1;
    }
}

}  // namespace yolka
