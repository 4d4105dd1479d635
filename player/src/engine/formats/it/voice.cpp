// An IT note's life: how a cell starts, releases, fades or cuts it (through the instrument's
// keyboard), and what each tick makes of it: envelopes with their loops and sustain loops,
// fade-out, auto-vibrato, and the voice's volume, panning, frequency and resonant filter.
//
// Volume: the note's (0..64), its sample's (0..64), its instrument's (0..128), the channel's
// (0..64), the song's (0..128), the envelope's (0..64) and the fade-out (0..1024), all as
// fractions of their tops, then the song's mix volume (0..128): a voice at the top of all and
// a mix volume of 64 plays as loud as an XM voice at full volume. Some of the product is whole
// steps, as in the tracker (see it_update_track).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "it_replay.h"
#include "mixer.h"
#include "replay.h"
#include "resonant_filter.h"
#include "track_row.h"

namespace yolka {

namespace {

bool instrument_mode(const ItSong& song) {
    return (song.flags & it_instrument_mode) != 0;
}

const ItInstrument* instrument_of(const ItSong& song, const ItTrack& t) {
    if (!instrument_mode(song) || t.instrument == 0 || t.instrument > song.instrument_count) {
        return nullptr;
    }
    return &song.instruments[t.instrument - 1];
}

bool sample_exists(const Module& module, int sample) {
    return sample >= 1 && sample <= module.instrument_count && module.instruments != nullptr;
}

uint32_t next_random(ItTrack& t) {
    t.random = t.random * 1103515245u + 12345u;
    return t.random >> 16;
}

// -range..range, from the track's own sequence.
int32_t swing(ItTrack& t, int32_t range) {
    if (range <= 0) return 0;
    return static_cast<int32_t>(next_random(t) % static_cast<uint32_t>(2 * range + 1)) - range;
}

bool uses_tone_porta(const NoteCell& c) {
    return c.effect == it_g || c.effect == it_l || (c.volume >= 194 && c.volume <= 203);
}

void settle(MixVoice& v) {
    if (v.deferred_frames != 0 || v.deferred_distance != 0) settle_voice(v);
}

// Lets go of the sample's sustain loop: the voice goes on from where it is in the sample's own
// loop (or none).
void release_sample(Module& module, MusicChannel& ch) {
    ItTrack& t = ch.it;
    if (!sample_exists(module, t.sample)) return;
    Instrument& record = module.instruments[t.sample - 1];
    if (record.sample_count < 2 || ch.sample != record.samples[0]) return;
    Sample* release = record.samples[1];
    ch.sample = release;
    MixVoice& v = *ch.voice;
    if (v.sample != record.samples[0]) return;
    settle(v);
    v.sample = release;
    const uint32_t end = release->loop_start + release->loop_length;
    if (v.position >= end) {
        if (release->loop_mode == 1) {
            v.sample = nullptr;
        } else {
            v.position = release->loop_start;
            v.direction = 1;
        }
    }
}

void cut_note(MusicChannel& ch) {
    ch.it.playing = 0;
    ch.it.stopped = 0;
    ch.volume = 0;
}

int track_of(const ItContext& c) {
    return static_cast<int>(&c.ch - c.engine.channels);
}

// A new note on the channel's voice. The old one, if it sounds, ramps down on the channel's
// partner voice (engine_channel_count further on, or back), and the new one takes the other.
void trigger(Engine& engine, MusicChannel& ch) {
    MixVoice* voice = ch.voice;
    settle(*voice);
    if (voice->sample != nullptr) {
        const int partner = voice->index < engine_channel_count
                                ? voice->index + engine_channel_count
                                : voice->index - engine_channel_count;
        MixVoice& copy = engine.voices[partner];
        copy = *voice;
        copy.index = partner;
        voice->volume = voice->mix_volume = voice->left_target = voice->right_target = 0;
        ch.voice = &copy;
        voice = &copy;
    }
    start_voice(*voice, ch.sample);
}

// A note let go by a note off: sustain loops end; without a volume envelope (or with one that
// loops, or one turned off) it fades out.
void release_note(Module& module, const ItSong& song, MusicChannel& ch) {
    ItTrack& t = ch.it;
    t.released = 1;
    ch.key_off = 1;
    const ItInstrument* ins = instrument_of(song, t);
    const uint8_t flags = ins != nullptr ? ins->envelope[it_volume_env].flags : 0;
    if ((flags & it_env_on) == 0 || (flags & it_env_loop) != 0 || t.env_on[0] == 0) t.fading = 1;
    release_sample(module, ch);
}

// Cut (0), note off (1), fade (2) or nothing (3) for a note sounding in the background.
void act_on(ItContext& c, MusicChannel& bg, int action) {
    if (action == 3) return;  // continue
    if (action == 0) {
        cut_note(bg);
    } else if (action == 1) {
        release_note(c.module, c.song, bg);
    } else {
        bg.it.fading = 1;
    }
}

// The new note's duplicate check: background notes of the same track that have its note (and
// instrument), its sample or its instrument take the instrument's duplicate action.
void duplicate_check(ItContext& c, const ItInstrument& ins, int played, int sample) {
    if (ins.dct == 0) return;
    const int owner = track_of(c) + 1;
    for (int j = tracks_in_use(c.module); j < c.engine.channels_touched; ++j) {
        MusicChannel& bg = c.engine.channels[j];
        if (bg.it.owner != owner || bg.it.playing == 0) continue;
        const bool same_instrument = bg.it.instrument == c.ch.it.instrument;
        const bool match = ins.dct == 1   ? same_instrument && bg.it.note == played
                           : ins.dct == 2 ? bg.it.sample == sample
                                          : same_instrument;
        if (match) act_on(c, bg, ins.dca);
    }
}

// Moves the track's sounding note to a background channel, where it goes on by its new-note
// action. The background channels are those past the song's tracks (32 in all): a free one, or
// else the quietest background note's, which is cut for it. With no room at all the note is cut.
void move_to_background(ItContext& c, uint8_t instrument) {
    MusicChannel& ch = c.ch;
    const int first = tracks_in_use(c.module);
    int slot = -1;
    int32_t quietest = 0x7FFFFFFF;
    for (int j = first; j < engine_channel_count; ++j) {
        const MusicChannel& bg = c.engine.channels[j];
        if (bg.it.owner == 0 || bg.it.playing == 0) {
            slot = j;
            break;
        }
        if (bg.voice->volume < quietest) {
            quietest = bg.voice->volume;
            slot = j;
        }
    }
    if (slot < 0) return;
    MusicChannel& bg = c.engine.channels[slot];
    MixVoice& target = c.engine.voices[slot];
    c.engine.channels_touched = std::max(c.engine.channels_touched, slot + 1);
    MixVoice& partner = c.engine.voices[slot + engine_channel_count];
    settle(*ch.voice);
    settle(target);
    settle(partner);
    // The slot's own note, if any, ends where it is (the partner voice ramps it down).
    if (target.sample != nullptr) {
        partner = target;
        partner.index = slot + engine_channel_count;
        partner.volume = partner.mix_volume = partner.left_target = partner.right_target = 0;
    }
    target = *ch.voice;
    target.index = slot;
    target.owner = static_cast<uint8_t>(track_of(c) + 1);
    bg = ch;
    bg.voice = &target;
    bg.update_flags = 0;
    bg.it.owner = static_cast<uint8_t>(track_of(c) + 1);
    bg.it.instrument = instrument;  // the track's is the new note's by now
    // The track's voice starts the new note afresh, without fading the old one out twice.
    ch.voice->sample = nullptr;
    act_on(c, bg, ch.it.nna == 1 ? 3 : ch.it.nna == 2 ? 1 : 2);
}

// A tone portamento to another sample without Compatible Gxx: the new sample starts from its
// beginning at the pitch playing, and the slide heads for the note at the new sample's C5 speed.
void switch_sample(ItContext& c, int sample) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const ItSampleInfo& info = c.song.samples[sample - 1];
    if ((c.song.flags & it_linear_slides) != 0 && t.c5speed != 0 && info.c5speed != 0) {
        const double shift = 768.0 * std::log2(static_cast<double>(t.c5speed) / info.c5speed);
        ch.period += static_cast<int32_t>(std::lround(shift));
    }
    t.sample = static_cast<uint8_t>(sample);
    t.c5speed = info.c5speed;
    ch.sample = c.module.instruments[sample - 1].samples[0];
    MixVoice& v = *ch.voice;
    settle(v);
    if (v.sample == nullptr) return;
    v.sample = ch.sample;
    v.position = 0;
    v.position_frac = 0;
    v.direction = 1;
}

void start_note(ItContext& c, int played, int sample, uint8_t previous_instrument) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const ItSampleInfo& info = c.song.samples[sample - 1];
    const ItInstrument* next = instrument_of(c.song, t);
    if (next != nullptr) duplicate_check(c, *next, played, sample);
    if (t.playing != 0 && ch.sample != nullptr && ch.voice->sample != nullptr && t.nna != 0 &&
        t.owner == 0) {
        move_to_background(c, previous_instrument);
    }
    t.nna = next != nullptr ? next->nna : 0;
    t.sample = static_cast<uint8_t>(sample);
    t.note = static_cast<uint8_t>(played);
    t.c5speed = info.c5speed;
    ch.sample = c.module.instruments[sample - 1].samples[0];
    ch.period = it_note_pitch(c.song, t, played);
    ch.update_flags |= UPDATE_TRIGGER;
    const ItInstrument* ins = instrument_of(c.song, t);
    const bool was_playing = t.playing != 0;
    t.playing = 1;
    t.stopped = 0;
    t.released = 0;
    t.fading = 0;
    t.fade = 1024;
    ch.key_off = 0;
    t.autovib_pos = 0;
    t.autovib_depth = 0;
    t.tremor_count = 0;
    t.retrig_count = 0;
    if ((c.song.flags & it_old_effects) == 0) t.vibrato_pos = 0;
    t.vibrato_shift = 0;
    for (int e = 0; e < 3; ++e) {
        const uint8_t flags = ins != nullptr ? ins->envelope[e].flags : 0;
        if ((flags & it_env_carry) == 0 || !was_playing) t.env_pos[e] = 0;
        t.env_on[e] = (flags & it_env_on) != 0 ? 1 : 0;
    }
    // The note's panning: the channel's, the instrument's or the sample's, moved by the
    // pitch-pan separation around its centre note.
    // An instrument's or sample's own panning also ends the track's surround.
    int32_t pan = t.pan;
    if (ins != nullptr && ins->pan != it_no_pan) pan = ins->pan;
    if (info.pan != it_no_pan) pan = info.pan;
    if ((ins != nullptr && ins->pan != it_no_pan) || info.pan != it_no_pan) t.surround = 0;
    if (ins != nullptr && ins->pitch_pan_separation != 0) {
        pan += (t.row_note - ins->pitch_pan_center) * ins->pitch_pan_separation / 8;
    }
    if (ins != nullptr && ins->random_pan != 0) pan += swing(t, ins->random_pan);
    t.note_pan = std::clamp(pan, 0, 64);
    t.pan_shift = 0;
    // The instrument's filter settings, where it has them, replace the track's at every note;
    // otherwise the track keeps what Zxx last set.
    if (ins != nullptr && (ins->filter_cutoff & 0x80) != 0) t.cutoff = ins->filter_cutoff & 0x7F;
    if (ins != nullptr && (ins->filter_resonance & 0x80) != 0) {
        t.resonance = ins->filter_resonance & 0x7F;
    }
}

}  // namespace

void it_past_notes(ItContext& c, int action) {
    const int owner = track_of(c) + 1;
    for (int j = tracks_in_use(c.module); j < c.engine.channels_touched; ++j) {
        MusicChannel& bg = c.engine.channels[j];
        if (bg.it.owner == owner && bg.it.playing != 0) act_on(c, bg, action);
    }
}

void it_update_background(Engine& engine, const ItSong& song) {
    Module& module = *engine.song;
    const NoteCell none{};
    for (int j = tracks_in_use(module); j < engine.channels_touched; ++j) {
        MusicChannel& bg = engine.channels[j];
        if (bg.it.owner == 0) continue;
        ItContext c{engine, module, song, bg, none, module.tick};
        it_update_track(c);
        if (bg.it.playing == 0) bg.it.owner = 0;
    }
}

int32_t it_note_pitch(const ItSong& song, const ItTrack& t, int note) {
    if ((song.flags & it_linear_slides) != 0) return (note - 60) * 64;
    const double hz = t.c5speed * std::pow(2.0, (note - 60) / 12.0);
    if (!(hz >= 1.0)) return 1 << 30;
    return static_cast<int32_t>(std::min(it_period_clock / hz, 1073741824.0));
}

void it_take_cell(ItContext& c) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const NoteCell& cell = c.cell;
    const bool instruments = instrument_mode(c.song);
    const uint8_t previous_instrument = t.instrument;
    if (cell.instrument != 0) t.instrument = cell.instrument;
    int sample = instruments ? 0 : t.instrument;
    if (cell.note >= 1 && cell.note <= 120) {
        const int n = cell.note - 1;
        int played = n;
        const ItInstrument* ins = instrument_of(c.song, t);
        if (instruments) {
            sample = ins != nullptr ? ins->sample[n] : 0;
            played = ins != nullptr ? ins->note[n] : n;
        }
        if (sample_exists(c.module, sample)) {
            t.row_note = static_cast<uint8_t>(n);
            if (uses_tone_porta(cell) && t.playing != 0 && ch.sample != nullptr) {
                if (cell.instrument != 0 && sample != t.sample &&
                    (c.song.flags & it_compatible_gxx) == 0) {
                    switch_sample(c, sample);
                }
                t.porta_target = it_note_pitch(c.song, t, played);
                t.porta_active = 1;
                // An instrument number on a portamento row takes the volume of the sample that
                // plays on (the new one without Compatible Gxx); with compatible Gxx the
                // envelopes start again too. The map's sample is kept for a later lone
                // instrument number.
                t.map_sample = static_cast<uint8_t>(sample);
                if (cell.instrument != 0) {
                    // The playing note takes the new instrument's new-note action.
                    if (ins != nullptr) t.nna = ins->nna;
                    ch.volume = c.module.instruments[t.sample - 1].samples[0]->volume;
                    if ((c.song.flags & it_compatible_gxx) != 0) {
                        t.env_pos[0] = t.env_pos[1] = t.env_pos[2] = 0;
                        t.fade = 1024;
                        t.fading = 0;
                        t.released = 0;
                    }
                }
            } else {
                start_note(c, played, sample, previous_instrument);
                t.map_sample = static_cast<uint8_t>(sample);
                if (cell.instrument != 0) {
                    ch.volume = c.module.instruments[sample - 1].samples[0]->volume;
                    if (ins != nullptr && ins->random_volume != 0) {
                        ch.volume = std::clamp(
                            ch.volume + ch.volume * swing(t, ins->random_volume) / 100, 0, 64);
                    }
                }
            }
        }
    } else if (cell.note == it_cell_note_off && instruments && cell.instrument != 0 &&
               (c.song.flags & it_old_effects) != 0) {
        // With Old Effects an instrument number beside the note-off wins: the note stays held
        // and its envelopes start again.
        t.env_pos[0] = t.env_pos[1] = t.env_pos[2] = 0;
    } else if (cell.note == it_cell_note_off) {
        // Without instruments nothing fades the note: it only leaves its sustain loop and plays
        // on (as xmp and openmpt123 play it).
        release_note(c.module, c.song, ch);
    } else if (cell.note == it_cell_note_cut) {
        cut_note(ch);
    } else if (cell.note == it_cell_note_fade) {
        t.fading = 1;
    } else if (cell.instrument != 0 && sample_exists(c.module, t.sample) &&
               ((t.playing != 0 && ch.sample != nullptr && ch.voice->sample == nullptr) ||
                (t.playing == 0 && t.stopped != 0) ||
                (!instruments && t.playing != 0 && ch.sample != nullptr &&
                 cell.instrument != t.sample && sample_exists(c.module, cell.instrument)))) {
        // An instrument alone on a note that played out or that SCx stopped starts the last note
        // named again, at its own pitch: a portamento on the way to it is over. So does a sample
        // number alone naming another sample than the one playing (after a portamento switched
        // samples too).
        NoteCell again = cell;
        again.note = static_cast<uint8_t>(t.row_note + 1);
        again.effect = 0;
        again.param = 0;
        ItContext restart{c.engine, c.module, c.song, ch, again, c.tick, c.repeat};
        it_take_cell(restart);
        t.porta_active = 0;
        return;
    } else if (cell.instrument != 0 && sample_exists(c.module, t.sample)) {
        // An instrument alone takes the volume of the sample the last note mapped to (after a
        // portamento to another sample, that one's, though the old sample plays on); a sample
        // number alone, the playing sample's. With Old
        // Effects it also starts the note's envelopes again (a released note stays released).
        const int from =
            instruments && sample_exists(c.module, t.map_sample) ? t.map_sample : t.sample;
        ch.volume = c.module.instruments[from - 1].samples[0]->volume;
        if (instruments && (c.song.flags & it_old_effects) != 0) {
            t.env_pos[0] = t.env_pos[1] = t.env_pos[2] = 0;
        }
    }
    if (cell.volume >= 1 && cell.volume <= 65) ch.volume = cell.volume - 1;
    if (cell.volume >= 129 && cell.volume <= 193) {
        t.pan = t.note_pan = cell.volume - 129;
        t.pan_shift = 0;
        t.surround = 0;
    }
}

namespace {

// The envelope's value at the track's position (volume 0..64; panning and pitch -32..32), and
// in eighths of a unit, rounded to the nearest (the pitch envelope moves in those steps, a 16th
// of a semitone each), then the position moves on, round the sustain loop while the note is
// held, else round the loop. Returns false once the envelope has passed its last node for good.
bool envelope_tick(const ItEnvelope& e, int32_t& pos, bool released, int32_t& value,
                   int32_t* eighths = nullptr) {
    const int count = e.count;
    if (count == 0) return false;
    int i = 0;
    while (i + 1 < count && pos >= e.tick[i + 1]) ++i;
    if (i + 1 >= count || pos <= e.tick[i]) {
        value = e.value[i];
        if (eighths != nullptr) *eighths = 8 * value;
    } else {
        const int32_t span = e.tick[i + 1] - e.tick[i];
        const int32_t rise = (e.value[i + 1] - e.value[i]) * (pos - e.tick[i]);
        value = e.value[i] + rise / span;
        if (eighths != nullptr) {
            // Half an eighth up, then down to the eighth below (the rise may be negative).
            const int32_t twice = 16 * rise + span;
            const int32_t whole = 2 * span;
            *eighths =
                8 * e.value[i] + (twice >= 0 ? twice / whole : -((whole - 1 - twice) / whole));
        }
    }
    ++pos;
    if ((e.flags & it_env_sustain) != 0 && !released) {
        if (pos > e.tick[e.sustain_end]) pos = e.tick[e.sustain_start];
        return true;
    }
    if ((e.flags & it_env_loop) != 0) {
        if (pos > e.tick[e.loop_end]) pos = e.tick[e.loop_start];
        return true;
    }
    return pos <= e.tick[count - 1];
}

// The voice's filter for a cut-off in 1/256 steps and a resonance. Cut-off 127 with resonance 0
// is no filter, but only for a note that has none yet: one already filtered keeps its last
// coefficients (as the reference player does), and turning the filter on starts from silence.
void update_filter(MixVoice& v, int32_t cutoff256, int32_t resonance, int32_t rate) {
    if (cutoff256 >= 127 * 256 && resonance == 0) return;
    const FilterCoefficients f = resonant_filter(cutoff256, resonance, rate);
    if (v.filtered != 0 && f.a == v.filter_a && f.b == v.filter_b && f.c == v.filter_c) return;
    settle(v);
    if (v.filtered == 0) v.filter_y1 = v.filter_y2 = 0.0f;
    v.filtered = 1;
    v.filter_a = f.a;
    v.filter_b = f.b;
    v.filter_c = f.c;
}

int32_t auto_vibrato_wave(uint8_t type, int32_t pos, ItTrack& t) {
    pos &= 255;
    switch (type) {
        case 0:
            return static_cast<int32_t>(
                std::lround(64.0 * std::sin(pos * 3.14159265358979 / 128.0)));
        case 1:
            return 64 - pos / 2;
        case 2:
            return pos < 128 ? 64 : -64;
        default:
            return static_cast<int32_t>(next_random(t) & 127) - 64;
    }
}

}  // namespace

void it_update_track(ItContext& c) {
    MusicChannel& ch = c.ch;
    ItTrack& t = ch.it;
    const ItSong& song = c.song;
    const ItInstrument* ins = instrument_of(song, t);

    int32_t volume_env = 64;
    int32_t pan_env = 0;
    int32_t pitch_env = 0;    // eighths of the envelope's unit, 1/16 semitone each
    int32_t filter_env = 32;  // -32..32: the cut-off's share, (filter_env + 32) / 64
    if (ins != nullptr && t.playing != 0) {
        int32_t value = 0;
        // S78 and its kin switch on an envelope the instrument may not have: one without nodes
        // stays off.
        const auto on = [&](int k) { return t.env_on[k] != 0 && ins->envelope[k].count != 0; };
        if (on(it_volume_env)) {
            const ItEnvelope& e = ins->envelope[it_volume_env];
            const bool going = envelope_tick(e, t.env_pos[it_volume_env], t.released != 0, value);
            volume_env = std::clamp(value, 0, 64);
            if (!going) {
                // Past its last node the note fades out; a last node of 0 ends it.
                t.fading = 1;
                if (e.value[e.count - 1] == 0) t.playing = 0;
            }
        } else if (ins->envelope[it_volume_env].count != 0 &&
                   (ins->envelope[it_volume_env].flags & it_env_on) != 0) {
            // S77 pauses the instrument's envelope: its value holds, and S78 moves it on from
            // the same position.
            volume_env = t.env_value[it_volume_env];
        }
        // S79 and S7B pause the panning and pitch envelopes as S77 does the volume's.
        const auto paused = [&](int k) {
            return ins->envelope[k].count != 0 && (ins->envelope[k].flags & it_env_on) != 0;
        };
        if (on(it_panning_env)) {
            envelope_tick(ins->envelope[it_panning_env], t.env_pos[it_panning_env], t.released != 0,
                          value);
            pan_env = value;
        } else if (paused(it_panning_env)) {
            pan_env = t.env_value[it_panning_env];
        }
        const ItEnvelope& p = ins->envelope[it_pitch_env];
        int32_t pitch_value = 0;
        const bool pitch_running = on(it_pitch_env);
        if (pitch_running) {
            int32_t eighths = 0;
            envelope_tick(p, t.env_pos[it_pitch_env], t.released != 0, value, &eighths);
            pitch_value = (p.flags & it_env_filter) == 0 ? eighths : value;
        } else if (paused(it_pitch_env)) {
            pitch_value = t.env_value[it_pitch_env];
        }
        if ((p.flags & it_env_filter) == 0) {
            pitch_env = pitch_value;
        } else if (pitch_running || paused(it_pitch_env)) {
            filter_env = std::clamp(pitch_value, -32, 32);
        }
        t.env_value[it_volume_env] = volume_env;
        t.env_value[it_panning_env] = pan_env;
        t.env_value[it_pitch_env] = pitch_value;
    }
    if (t.fading != 0) {
        t.fade -= ins != nullptr ? ins->fadeout : 0;
        if (t.fade <= 0) {
            t.fade = 0;
            t.playing = 0;
        }
    }

    // Auto-vibrato from the sample: its depth grows by the rate each tick up to its depth.
    int32_t auto_units = 0;
    if (t.sample >= 1 && t.sample <= c.module.instrument_count && t.playing != 0) {
        const ItSampleInfo& info = song.samples[t.sample - 1];
        if (info.vibrato_depth != 0 && info.vibrato_speed != 0) {
            t.autovib_depth =
                std::min<int32_t>(t.autovib_depth + info.vibrato_rate, info.vibrato_depth * 256);
            auto_units = auto_vibrato_wave(info.vibrato_type, t.autovib_pos, t) *
                         (t.autovib_depth >> 8) / 64;
            t.autovib_pos += info.vibrato_speed;
        }
    }

    // Volume. The sample's and the instrument's global volumes make one of 0..64 (the
    // instrument's halved first); that, the note's, the channel's, the mix volume and the
    // envelope make a whole number of 4096ths of the top, and the song's global volume and the
    // fade-out scale that finely.
    const int64_t note_volume = std::clamp(ch.volume + t.volume_shift, 0, 64);
    const int64_t sample_volume = t.sample >= 1 && t.sample <= c.module.instrument_count
                                      ? song.samples[t.sample - 1].global_volume
                                      : 64;
    const int64_t instrument_volume = ins != nullptr ? ins->global_volume : 128;
    const int64_t global_volumes = (sample_volume * (instrument_volume >> 1)) >> 6;
    const int64_t units =
        (note_volume * t.channel_volume * song.mix_volume * global_volumes * volume_env) >> 19;
    // The mixer's 0..255 for a 4096th of the top, times the finer factors.
    double per_unit =
        (255.0 / 4096.0) * std::clamp(c.module.global_volume, 0, 128) / 128.0 * t.fade / 1024.0;
    if (t.playing == 0 || ch.sample == nullptr) per_unit = 0.0;
    const auto vol = static_cast<int32_t>(static_cast<double>(units) * per_unit);

    // Panning, 0..64. Surround sits in the middle (pan swing, panbrello and the pan envelope
    // leave it there). The header's separation byte is not heard: Impulse Tracker leaves the
    // image to the mixer's own setting.
    int32_t pan = std::clamp(t.note_pan + t.pan_shift, 0, 64);
    pan += (32 - std::abs(pan - 32)) * pan_env / 32;
    const bool stereo = (song.flags & it_stereo) != 0;
    const uint8_t surround = t.surround != 0 && stereo ? 1 : 0;
    if (surround != 0 || !stereo) pan = 32;
    const int32_t voice_pan = 255 - std::clamp(((64 - pan) * 255 + 32) / 64, 0, 255);

    // Frequency.
    double hz = 0.0;
    if ((song.flags & it_linear_slides) != 0) {
        const double units =
            static_cast<double>(ch.period) + t.pitch_shift + auto_units + pitch_env * 4.0;
        hz = t.c5speed * std::pow(2.0, units / 768.0);
    } else {
        const int64_t period = static_cast<int64_t>(ch.period) - t.pitch_shift - auto_units;
        hz = period > 0 ? it_period_clock / static_cast<double>(period) : 0.0;
        if (pitch_env != 0) hz *= std::pow(2.0, pitch_env / 192.0);
    }
    t.pitch_shift = 0;
    t.volume_shift = 0;

    MixVoice* voice = ch.voice;
    if ((ch.update_flags & UPDATE_TRIGGER) != 0) {
        trigger(c.engine, ch);
        voice = ch.voice;
        // A note starts unfiltered, without the last note's outputs.
        voice->filtered = 0;
        voice->filter_y1 = voice->filter_y2 = 0.0f;
    }
    ch.update_flags = 0;
    // The voice sounds for its track, the channel's own or the one that sent the note on.
    voice->owner = static_cast<uint8_t>(t.owner != 0 ? t.owner : track_of(c) + 1);
    if (t.passed != 0) {
        update_filter(*voice, t.passed_cutoff * (filter_env + 32) * 4, t.passed_resonance,
                      c.engine.rate);
        t.passed = 0;
    }
    update_filter(*voice, t.cutoff * (filter_env + 32) * 4, t.resonance, c.engine.rate);
    const int64_t ceiling = 256 * static_cast<int64_t>(c.engine.steps.rate) - 1;
    if (!(hz >= 0.0)) hz = 0.0;  // also NaN
    const int64_t f = std::clamp<int64_t>(static_cast<int64_t>(std::min(hz, 2e9)), 100, ceiling);
    const uint64_t step = c.engine.steps.step(static_cast<uint32_t>(f));
    const auto increment = static_cast<int32_t>(step >> 32);
    const auto fraction = static_cast<uint32_t>(step);
    // Each side's share of the 4096ths is whole too; the targets are in 1/256 of the mixer's
    // unit, so that low mix volumes keep their steps.
    const int64_t left_units = (units * (64 - pan)) >> 6;
    const int64_t right_units = (units * pan) >> 6;
    const auto left_target =
        static_cast<int32_t>(std::lround(static_cast<double>(left_units) * per_unit * 256.0));
    const auto right_target =
        static_cast<int32_t>(std::lround(static_cast<double>(right_units) * per_unit * 256.0));
    const bool same_gains = voice->volume == vol && voice->pan == voice_pan &&
                            voice->surround == surround && voice->left_target == left_target &&
                            voice->right_target == right_target && voice->fine_gain != 0;
    if (same_gains && voice->increment == increment && voice->increment_frac == fraction) return;
    if (voice->increment != increment || voice->increment_frac != fraction) {
        if (same_gains) {
            if (voice->deferred_frames != 0 || voice->deferred_distance != 0) {
                prepare_step_change(*voice);
            }
        } else {
            settle(*voice);
        }
    } else {
        settle(*voice);
    }
    voice->frequency = static_cast<int32_t>(f);
    voice->increment = increment;
    voice->increment_frac = fraction;
    voice->volume = vol;
    voice->mix_volume = vol;
    voice->pan = voice_pan;
    voice->mix_pan = voice_pan;
    // Impulse Tracker's law: each side in proportion to its share of 0..64, from one volume, so
    // that the middle is equal on both sides to the sample.
    voice->fine_gain = 1;
    voice->left_target = left_target;
    voice->right_target = right_target;
    voice->surround = surround;
}

}  // namespace yolka
