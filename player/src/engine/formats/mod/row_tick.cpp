// ProTracker's first tick of a row: the sample number reloads the sample's volume and finetune
// (with or without a note), a note starts at its finetune's period (unless it is the target of a
// tone portamento or waits for a note delay), then the effects' tick-0 part.
#include <algorithm>

#include "engine.h"
#include "mixer.h"
#include "mod_effects.h"
#include "mod_periods.h"
#include "replay.h"
#include "track_row.h"

namespace yolka {

namespace {

constexpr uint8_t tone_porta = 3;
constexpr uint8_t tone_porta_slide = 5;
constexpr uint8_t sample_offset = 9;
constexpr uint8_t extended = 14;

bool delays_note(const NoteCell& c) {
    return c.effect == extended && (c.param >> 4) == 0xD && (c.param & 0x0F) != 0;
}

bool retriggers(const NoteCell& c) {
    return c.effect == extended && (c.param >> 4) == 0x9 && (c.param & 0x0F) != 0;
}

void process_cell(Module& module, MusicChannel& ch, const NoteCell& stored, bool& jump_seen,
                  const StepScale& steps) {
    // A note delayed past its row's end plays on the next row's first tick, when that row has
    // no note of its own, as if written there.
    NoteCell c = stored;
    if (c.note == 0) c.note = ch.late_note;
    ch.late_note = delays_note(c) ? c.note : 0;
    ch.volume_offset = 0;
    ch.period_offset = 0;
    ch.update_flags = UPDATE_FREQUENCY | UPDATE_VOLUME;
    ch.retrigger = 0;
    ch.sample_offset_past_end = 0;
    // No envelopes and no fade-out: the voice's volume is the channel's.
    ch.volume_env_value = 64;
    ch.fadeout_volume = 65536;

    if (c.instrument != 0 && c.instrument <= module.instrument_count) {
        ch.instrument_index = static_cast<uint8_t>(c.instrument - 1);
        Sample* chosen = mod_channel_sample(module, ch);
        ch.volume = chosen->volume;
        ch.finetune = static_cast<int8_t>(chosen->finetune / 16);
        ch.sample_start = 0;
        // E9x beside a lone number starts the channel's sample again at the new volume, and
        // the swap is off: later notes without a number play the old sample too.
        if (c.note != 0 || !retriggers(c)) ch.sample = chosen;
    }

    bool triggered = false;
    if (c.note != 0) {
        // E5x on the note's row tunes the note itself.
        if (c.effect == extended && (c.param >> 4) == 5) {
            const int f = c.param & 0x0F;
            ch.finetune = static_cast<int8_t>(f >= 8 ? f - 16 : f);
        }
        const int32_t period = protracker_period(c.note - protracker_first_note, ch.finetune);
        if (c.effect == tone_porta || c.effect == tone_porta_slide) {
            ch.porta_target = period == ch.period ? 0 : period;
        } else {
            ch.note_period = period;
            if (!delays_note(c)) {
                ch.period = period;
                triggered = true;
                ch.update_flags |= UPDATE_TRIGGER | UPDATE_PAN;
                ch.pan = ch.track_pan;
                if ((ch.waveforms & 0x04) == 0) ch.vibrato_pos = 0;
                if ((ch.waveforms & 0x40) == 0) ch.tremolo_pos = 0;
            }
        }
    }

    ModEffect effect{module, ch, c, steps.rate, triggered, &jump_seen};
    // A note without 9xx starts where the last 9xx left the channel's start.
    if (triggered && c.effect != sample_offset && ch.sample_start != 0) {
        mod_start_at(ch, ch.sample_start);
    }
    mod_effect_first_tick(effect);
    if (ch.retrigger != 0) ch.update_flags |= UPDATE_TRIGGER;

    Sample* sample = ch.sample != nullptr ? ch.sample : &empty_sample;
    update_voice(ch, sample, module, steps);
    // An offset past the end of an unlooped sample leaves nothing to hear.
    if (ch.sample_offset_past_end != 0) ch.voice->sample = nullptr;
    // A sample number that starts no note swaps the sample: the new one takes over where the
    // sounding one (or its loop) ends; a stopped voice stays stopped.
    MixVoice& voice = *ch.voice;
    if (c.instrument != 0 && (ch.update_flags & UPDATE_TRIGGER) == 0 && voice.sample != nullptr) {
        voice.next_sample = voice.sample != sample ? sample : nullptr;
    }
}

}  // namespace

Sample* mod_channel_sample(const Module& module, const MusicChannel& ch) {
    if (module.instruments == nullptr || ch.instrument_index >= module.instrument_count) {
        return &empty_sample;
    }
    Sample* s = module.instruments[ch.instrument_index].samples[0];
    return s != nullptr ? s : &empty_sample;
}

void mod_row_tick(Engine& engine) {
    Module& module = *engine.song;
    set_bpm(module, module.bpm, engine.rate);  // a tempo the row before set
    module.next_order = -1;
    module.next_row = -1;
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    bool jump_seen = false;
    const int tracks = tracks_in_use(module);
    for (int i = 0; i < tracks; ++i) {
        process_cell(module, engine.channels[i], cells[i], jump_seen, engine.steps);
    }
}

}  // namespace yolka
