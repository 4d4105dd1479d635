// FastTracker 2's ticks: the first tick of a row (notes, instruments, the volume column, the
// effects' tick-0 part) and the later ticks, each ending in FastTracker 2's voice update.
#include <algorithm>

#include "effects.h"
#include "ft2_effects.h"
#include "ft2_rules.h"
#include "mixer.h"
#include "mod_loader.h"
#include "replay.h"
#include "track_row.h"

namespace yolka {

namespace {

constexpr uint8_t key_off_note = 255;
constexpr uint8_t key_off_effect = 20;

bool carries_note(const NoteCell& c) {
    return c.note != 0 && c.note != key_off_note;
}

// The voice goes on from where it is in another sample; past that sample's end it wraps into
// its loop, or stops.
void change_sample(MixVoice& voice, Sample& sample) {
    if (voice.sample == nullptr) return;
    if (voice.deferred_frames != 0 || voice.deferred_distance != 0) settle_voice(voice);
    voice.sample = &sample;
    const uint32_t end = sample.loop_start + sample.loop_length;
    if (voice.position < end) return;
    if (sample.loop_mode == 1 || sample.loop_length == 0) {
        voice.sample = nullptr;
    } else {
        voice.position = sample.loop_start + (voice.position - end) % sample.loop_length;
        voice.direction = 1;
    }
}

bool delays_pattern(const NoteCell& c) {
    return c.effect == 14 && (c.param >> 4) == 0xE;
}

// A multi-channel MOD's cell as these rules read it: its 1xx, 2xx, Axy, E1x, E2x, EAx and EBx
// with a parameter of 0 mean nothing, and 500 and 600 go on sliding and vibrating without a
// volume slide, as in every MOD; the other effects keep FastTracker 2's memories.
NoteCell cell_for(const Module& module, const NoteCell& c) {
    if (module.format != &mod_ft2_format) return c;
    NoteCell read = c;
    const uint8_t x = c.param >> 4;
    const bool zero_extended =
        c.effect == 14 && (c.param & 0x0F) == 0 && (x == 0x1 || x == 0x2 || x == 0xA || x == 0xB);
    if (c.param == 0 && (c.effect == 1 || c.effect == 2 || c.effect == 10)) {
        read.effect = 0;
    } else if (c.param == 0 && (c.effect == 5 || c.effect == 6)) {
        read.effect = c.effect == 5 ? 3 : 4;
    } else if (zero_extended) {
        read.effect = 0;
        read.param = 0;
    }
    return read;
}

bool delays_note(const NoteCell& c) {
    return c.effect == 14 && (c.param >> 4) == 0xD && (c.param & 0x0F) != 0;
}

void row_cell(Module& module, MusicChannel& ch, const NoteCell& c, bool& jump_seen,
              const StepScale& steps) {
    // Tone portamento on a track that has never had a sample plays the note as it is.
    const bool no_sample_yet = ch.sample == nullptr;
    // The volume column's Mx is a tone portamento as much as 3xx and 5xy are.
    const bool porta_cell = c.effect == 3 || c.effect == 5 || c.volume >= 0xF0;
    const bool tone_porta_row = porta_cell && !no_sample_yet;
    // An instrument number alone changes the instrument for the next note, and takes the
    // volume and panning of the sample that plays, which it does not change.
    const bool instrument_alone = c.instrument != 0 && c.note == 0;

    // Under tone portamento an instrument number changes the instrument too: the sliding note
    // goes on in the new instrument's sample, at its volume and panning.
    if (c.instrument != 0) ch.instrument_index = c.instrument - 1;
    if (carries_note(c) && !tone_porta_row) ch.note_index = c.note - 1;

    const RowSelection selected = select_row_sample(module, ch);
    const Instrument& instrument = *selected.instrument;
    Sample& sample = *selected.sample;
    // The track has a sample once an instrument number has given it one.
    const bool switches_sample =
        tone_porta_row && c.instrument != 0 && selected.instrument_found && ch.sample != &sample;
    if (selected.instrument_found && !instrument_alone && (!tone_porta_row || c.instrument != 0) &&
        (c.instrument != 0 || ch.sample != nullptr)) {
        ch.sample = &sample;
    }

    const int32_t saved_volume = ch.volume;
    const int32_t saved_period = ch.period;
    const int32_t saved_pan = ch.pan;

    // A tremolo going on keeps its last tick's offset through the row's first tick; one that
    // ends leaves the volume as it was before it.
    ch.last_effect = c.effect;
    if (c.effect != 7) ch.volume_offset = 0;
    ch.update_flags = 0;

    if (carries_note(c)) {
        // A note its sample's relative note takes past the 119th plays as the 119th, one it
        // takes below C-0 as C-0 (at the sample's finetune still).
        ch.real_note = static_cast<uint8_t>(std::clamp(c.note - 1 + sample.relative_note, 0, 118));
        // E5x gives the row's note the finetune (x - 8) * 16 in place of its sample's; in a MOD,
        // x is ProTracker's finetune (8..15 for -8..-1), as the sample's own is.
        const int x = c.param & 0x0F;
        const int e5x = module.format == &mod_ft2_format ? (x < 8 ? x : x - 16) * 16 : (x - 8) * 16;
        const int finetune = c.effect == 14 && (c.param >> 4) == 0x5 ? e5x : sample.finetune;
        // The note's arpeggio steps on at its finetune, E5x's too.
        ch.finetune = static_cast<int8_t>(finetune);
        if ((module.flags & 1) != 0) {
            ch.note_period = 7680 - 64 * ch.real_note - finetune / 2;
        } else {
            ch.note_period = ft2_song_amiga_period(module, ch.real_note, finetune);
        }
        if (!tone_porta_row) ch.period = ch.note_period;
        ch.update_flags = UPDATE_TRIGGER;
    }

    ch.period_offset = 0;
    ch.update_flags |= UPDATE_FREQUENCY | UPDATE_VOLUME;

    // An instrument number beside a note-off resets nothing: the released envelope goes on.
    // The tremor's count runs on through instrument numbers.
    if (c.instrument != 0 && c.note != key_off_note) {
        const uint8_t tremor_count = ch.tremor_count;
        channel_reset(ch, instrument_alone && ch.sample != nullptr ? *ch.sample : sample);
        ch.tremor_count = tremor_count;
    }
    // A note let go without a volume envelope drops to volume 0 (and fades no further): the
    // volume column of the same cell, or a later volume command, brings it back. Kxx lets go on
    // the row's first tick whatever its tick, and leaves the volume as it is. A note-off under
    // EDx lets go on the delay's tick.
    const bool key_off_now = c.note == key_off_note && !delays_note(c);
    if (key_off_now || c.effect == key_off_effect) ch.key_off = 1;
    if (key_off_now) ft2_key_off(ch, instrument);
    // The volume column's V0 keeps the vibrato depth it had; its vibrato holds its place on the
    // row's first tick, as 4xy's does.
    if (c.volume != 0 && c.volume != 0xB0) ft2_volume_column_row(ch, c.volume);
    if ((c.volume >> 4) == 0xA || (c.volume >> 4) == 0xB) apply_vibrato(ch);

    step_envelopes(ch, instrument);
    if (ft2_has_volume_envelope(instrument)) step_fadeout(ch, instrument);

    EffectContext effect{module,       ch,           c,         instrument, sample, steps.rate,
                         saved_volume, saved_period, saved_pan, &jump_seen};
    ft2_effect_first_tick(effect);
    if (no_sample_yet && carries_note(c) && porta_cell) {
        ch.period = ch.note_period;
        ch.update_flags |= UPDATE_TRIGGER | UPDATE_FREQUENCY;
    }
    // Tone portamento to a note whose sample has played out starts the sample again, and the
    // slide goes on from where the pitch was.
    if (tone_porta_row && carries_note(c) && ch.voice->sample == nullptr) {
        ch.update_flags |= UPDATE_TRIGGER;
    }

    if (porta_cell) ft2_glissando(ch, module);
    ft2_auto_vibrato(ch, instrument);
    ft2_update_voice(ch, &sample, module, steps);
    if (switches_sample) change_sample(*ch.voice, sample);
    // 2: the offset lies past a ping-pong loop, and the note starts there backward.
    if (ch.sample_offset_past_end == 2) {
        ch.voice->direction = 2;
    } else if (ch.sample_offset_past_end != 0) {
        ch.voice->sample = nullptr;
    }
    ch.sample_offset_past_end = 0;
}

// The volume-column commands that keep acting after the row tick.
void volume_column_tick(MusicChannel& ch, uint8_t v, uint8_t effect) {
    const int32_t y = v & 0x0F;
    switch (v >> 4) {
        case 0x6:
            ch.volume = std::max(ch.volume - y, 0);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0x7:
            ch.volume = std::min(ch.volume + y, 64);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0xA:  // setting the speed vibrates as well, at the remembered depth
        case 0xB:
            if ((v >> 4) == 0xB && y != 0) ch.vibrato_depth = y;
            // Beside 4xy or 6xy the track vibrates once a tick, not twice.
            if (effect == 4 || effect == 6) return;
            apply_vibrato(ch);
            advance_vibrato(ch);
            return;
        case 0xD:  // pan slides by 4 a tick for each step, as Pxy
        case 0xE:
            ch.pan = std::clamp(ch.pan + 4 * ((v >> 4) == 0xE ? y : -y), 0, 255);
            ch.update_flags |= UPDATE_PAN;
            return;
        case 0xF:
            tone_porta_step(ch);
            return;
        default:
            return;
    }
}

void later_cell(Module& module, MusicChannel& ch, const NoteCell& c, const StepScale& steps) {
    const RowSelection selected = select_row_sample(module, ch);
    const Instrument& instrument = *selected.instrument;
    Sample& sample = *selected.sample;

    ch.volume_offset = 0;
    ch.period_offset = 0;
    ch.update_flags = 0;

    step_envelopes(ch, instrument);
    if (ft2_has_volume_envelope(instrument)) step_fadeout(ch, instrument);
    // Under EDx the volume column waits for its note: nothing of it acts before the delay's
    // tick, where the note starts outright (a tone portamento there slides nothing) and its
    // slides take their first step.
    const bool delayed = delays_note(c);
    if (!delayed) volume_column_tick(ch, c.volume, c.effect);

    EffectContext effect{module, ch, c, instrument, sample, steps.rate};
    ft2_effect_later_tick(effect);
    if (delayed && module.tick >= (c.param & 0x0F)) volume_column_tick(ch, c.volume, c.effect);
    if (c.effect == 3 || c.effect == 5 || c.volume >= 0xF0) ft2_glissando(ch, module);

    ft2_auto_vibrato(ch, instrument);
    ft2_update_voice(ch, &sample, module, steps);
}

bool loop_running_elsewhere(const Engine& engine, int tracks, int track) {
    for (int i = 0; i < tracks; ++i) {
        if (i != track && engine.channels[i].loop_count != 0) return true;
    }
    return false;
}

// The song's volume reaches every voice on the tick it changes, the tracks before the one that
// changed it too.
void push_global_volume(Engine& engine, int32_t before) {
    Module& module = *engine.song;
    if (module.global_volume == before) return;
    const int tracks = tracks_in_use(module);
    for (int i = 0; i < tracks; ++i) {
        MusicChannel& ch = engine.channels[i];
        ch.update_flags = UPDATE_VOLUME;
        ft2_update_voice(ch, ch.sample, module, engine.steps);
    }
}

}  // namespace

void ft2_row_tick(Engine& engine) {
    Module& module = *engine.song;
    module.next_order = -1;
    module.next_row = -1;
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    // XM's loops, or those of a multi-channel MOD (which keep only the first rule below and the
    // landing beside EEx, and where the rightmost loop going back wins).
    const bool xm_loops = format_of(module).ft2_pattern_loops;
    const bool mod_loops = format_of(module).mod_ft2_pattern_loops;
    const bool lands_a_row_on = xm_loops || mod_loops;
    bool jump_seen = false;
    bool delay_seen = false;
    int32_t loop_target = -1;
    const int tracks = tracks_in_use(module);
    const int32_t global_volume = module.global_volume;
    for (int i = 0; i < tracks; ++i) {
        const NoteCell c = cell_for(module, cells[i]);
        row_cell(module, engine.channels[i], c, jump_seen, engine.steps);
        delay_seen = delay_seen || delays_pattern(c);
        if (c.effect != 14 || (c.param >> 4) != 0x6) continue;
        // One loop repeats at a time: while a track's loop goes round, the loop ends of the
        // other tracks do nothing.
        const uint8_t count = c.param & 0x0F;
        if (xm_loops && count != 0 && loop_running_elsewhere(engine, tracks, i)) continue;
        const int32_t target = ft2_pattern_loop(module, engine.channels[i], count);
        if (target >= 0 && (loop_target < 0 || mod_loops)) loop_target = target;
    }
    // A pattern loop going back wins over a jump or a break on the same row, which act once
    // the loop is done; a jump or a break taken ends every loop's count (their starts stay).
    // Beside EEx (EE0 too) the loop lands on the row after its start.
    if (loop_target >= 0) {
        module.next_order = -1;
        module.next_row = loop_target + (lands_a_row_on && delay_seen ? 1 : 0);
    } else if (xm_loops && module.next_order >= 0) {
        for (int i = 0; i < tracks; ++i) engine.channels[i].loop_count = 0;
    }
    push_global_volume(engine, global_volume);
}

void ft2_later_tick(Engine& engine) {
    Module& module = *engine.song;
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    const int tracks = tracks_in_use(module);
    const int32_t global_volume = module.global_volume;
    for (int i = 0; i < tracks; ++i) {
        later_cell(module, engine.channels[i], cell_for(module, cells[i]), engine.steps);
    }
    push_global_volume(engine, global_volume);
}

}  // namespace yolka
