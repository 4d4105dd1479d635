// The first tick of an S3M row: notes, instruments, the volume column and the commands' tick-0
// part, ScreamTracker's way.
#include <algorithm>

#include "engine.h"
#include "replay.h"
#include "s3m_loader.h"
#include "s3m_rules.h"
#include "track_row.h"

namespace yolka {

namespace {

constexpr uint8_t tone_porta = 7;              // G
constexpr uint8_t porta_volume_slide = 12;     // L
constexpr uint8_t note_delay = 0xD;            // SDx
constexpr uint8_t sample_offset_command = 15;  // O
constexpr uint8_t porta_down = 5;              // E
constexpr uint8_t porta_up = 6;                // F
constexpr uint8_t arpeggio = 10;               // J

bool is_note(uint8_t note) {
    return note >= 1 && note <= 120;
}

// Falls back to empty_sample for a missing table, an index past the end or an unset slot, so
// callers read volume and base_rate without checks.
Sample& sample_of(const Module& module, uint8_t instrument_index) {
    if (module.instruments == nullptr || instrument_index >= module.instrument_count) {
        return empty_sample;
    }
    Sample* s = module.instruments[instrument_index].samples[0];
    return s != nullptr ? *s : empty_sample;
}

// Tests the parameter after the effect memory, not the cell's own. SD0 is no delay: its note
// starts on the row tick.
bool delays_note(const NoteCell& c, uint8_t param) {
    return c.effect == s3m_special && (param >> 4) == note_delay && (param & 0x0F) != 0;
}

}  // namespace

void s3m_start_cell(Module& module, MusicChannel& ch, const NoteCell& c) {
    const bool glide = (c.effect == tone_porta || c.effect == porta_volume_slide) &&
                       ch.sample != nullptr && ch.period != 0;
    if (c.instrument != 0) {
        // An instrument alone gives its volume back, for the note playing on; beside a tone
        // portamento to a note it gives only its volume, and the old one plays on (later notes
        // too).
        const uint8_t index = static_cast<uint8_t>(c.instrument - 1);
        if (!(glide && is_note(c.note))) ch.instrument_index = index;
        ch.volume = sample_of(module, index).volume;
        ch.update_flags |= UPDATE_VOLUME;
    }
    if (c.note == s3m_note_cut) {
        ch.sample = &empty_sample;
        ch.volume = 0;
        ch.update_flags |= UPDATE_TRIGGER | UPDATE_VOLUME;
    } else if (is_note(c.note)) {
        Sample& sample = sample_of(module, ch.instrument_index);
        const int note = c.note - 1;
        if (glide) {
            ch.porta_target = s3m_period(note, ch.base_rate);
            ch.real_note = static_cast<uint8_t>(note);
        } else {
            ch.sample = &sample;
            ch.base_rate = sample.base_rate;
            ch.real_note = static_cast<uint8_t>(note);
            ch.note_period = s3m_clamp_period(module, s3m_period(note, ch.base_rate));
            ch.period = ch.note_period;
            ch.porta_target = ch.period;
            ch.retrig_count = 0;
            if ((ch.waveforms & 0x04) == 0) ch.vibrato_pos = 0;
            if ((ch.waveforms & 0x40) == 0) ch.tremolo_pos = 0;
            ch.update_flags |= UPDATE_TRIGGER | UPDATE_FREQUENCY | UPDATE_PAN;
        }
    }
    if (c.volume != 0) {
        ch.volume = std::min(c.volume - s3m_volume_base, 64);
        ch.update_flags |= UPDATE_VOLUME;
    }
}

void s3m_row_tick(Engine& engine) {
    Module& m = *engine.song;
    m.next_order = -1;
    m.next_row = -1;
    const NoteCell* cells = current_row_cells(m);
    if (cells == nullptr) return;
    const ModuleFormat& rules = s3m_format;
    bool jump_seen = false;
    const int tracks = tracks_in_use(m);
    for (int i = 0; i < tracks; ++i) {
        MusicChannel& ch = engine.channels[i];
        const NoteCell& c = cells[i];
        // The global volume may have moved, and the pitch comes back from an arpeggio or a
        // vibrato of the tick before.
        ch.update_flags = UPDATE_VOLUME | UPDATE_FREQUENCY;
        ch.volume_offset = 0;
        // A portamento after an arpeggio slides from the last note the arpeggio played.
        if (ch.last_effect == arpeggio && (c.effect == porta_down || c.effect == porta_up)) {
            ch.period += ch.period_offset;
        }
        ch.last_effect = c.effect;
        ch.period_offset = 0;
        ch.volume_env_value = 64;
        ch.fadeout_volume = 65536;
        ch.panning_env_value = 32;
        if (ch.sample == nullptr) ch.sample = &empty_sample;

        const uint8_t param = s3m_effect_param(ch, c);
        const bool delayed = delays_note(c, param);
        const bool starts_note = !delayed && is_note(c.note);
        if (!delayed) s3m_start_cell(m, ch, c);
        if (rules.decides_timing(c)) {
            NoteCell timing = c;
            timing.param = param;
            MusicChannel& loop = engine.channels[0];  // one loop for all tracks
            rules.timing_cell(m, timing, loop.loop_row, loop.loop_count, jump_seen, engine.rate);
            rules.tempo_cell(m, timing, ch.tempo_memory, engine.rate);
        }
        S3mContext effect{m, ch, c, param, engine.rate, starts_note};
        s3m_effect_first_tick(effect);
        if (starts_note && c.instrument != 0 && c.effect != sample_offset_command) {
            ch.offset_held = 0;
        } else if (starts_note && ch.offset_held != 0 && c.effect != sample_offset_command &&
                   (ch.update_flags & UPDATE_TRIGGER) != 0) {
            s3m_start_at_offset(effect);
        }
        ch.period = s3m_clamp_period(m, ch.period);
        ch.period_offset = s3m_heard_offset(m, ch.period, ch.period_offset);
        update_voice(ch, ch.sample, m, engine.steps);
    }
}

}  // namespace yolka
