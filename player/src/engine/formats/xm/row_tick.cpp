// The first tick of a row: notes, instruments, the volume column and the effects' tick-0 part.
#include <algorithm>

#include "effects.h"
#include "replay.h"
#include "track_row.h"

namespace yolka {

// Restarts what a note carries over time. process_cell calls this only for a cell that names an
// instrument, so a note without one keeps the running volume, envelopes and fadeout. The period is
// left alone.
void channel_reset(MusicChannel& ch, const Sample& sample) {
    ch.volume = sample.volume;
    ch.pan = ch.track_pan >= 0 ? ch.track_pan : sample.pan;

    ch.volume_env_value = 64;
    ch.volume_env_point = 0;
    ch.volume_env_tick = 0;
    ch.volume_env_step = 0;
    ch.volume_env_done = 0;

    ch.panning_env_value = 32;
    ch.panning_env_point = 0;
    ch.panning_env_tick = 0;
    ch.panning_env_step = 0;
    ch.panning_env_done = 0;

    ch.key_off = 0;
    ch.fadeout_volume = 65536;
    ch.auto_vibrato_sweep = 0;
    ch.auto_vibrato_pos = 0;
    ch.tremor_count = 0;

    // A waveform control of 4 or more keeps its position running across notes.
    if ((ch.waveforms & 0x0F) < 4) ch.vibrato_pos = 0;
    // The high four bits control the tremolo, the low four the vibrato: with 0x42 the vibrato
    // restarts and the tremolo runs on.
    if ((ch.waveforms >> 4) < 4) ch.tremolo_pos = 0;

    ch.update_flags |= UPDATE_VOLUME | UPDATE_PAN;
}

// The high four bits pick the command and the low four its operand. It runs after channel_reset,
// so a volume or panning set here wins over the sample's.
void volume_column_row(MusicChannel& ch, uint8_t v) {
    const int32_t y = v & 0x0F;
    switch (v >> 4) {
        case 0x1:
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x5:
            if (v > 0x50) return;  // 0x51..0x5F mean nothing
            // 0x10 gives 0 and 0x50 gives 64.
            ch.volume = v - 16;
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0x6:  // slide down, on every tick
        case 0x8:  // fine slide down, this tick only
            ch.volume = std::max(ch.volume - y, 0);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0x7:  // slide up, on every tick
        case 0x9:  // fine slide up, this tick only
            ch.volume = std::min(ch.volume + y, 64);
            ch.update_flags |= UPDATE_VOLUME;
            return;
        case 0xA:
            ch.vibrato_speed = y;
            return;
        case 0xB:
            ch.vibrato_depth = y;
            return;
        case 0xC:
            ch.pan = y * 16;
            ch.update_flags |= UPDATE_PAN;
            return;
        case 0xD:
            slide_pan(ch, -y);
            return;
        case 0xE:
            slide_pan(ch, y);
            return;
        case 0xF:
            // Tone portamento that keeps the period jump of the row's note.
            if (y != 0) ch.porta_speed = static_cast<uint8_t>(y * 16);
            ch.porta_target = ch.note_period;
            // Withdraws the trigger process_cell raised for this row's note, so the volume column
            // must be read after the note.
            ch.update_flags &= static_cast<uint8_t>(~UPDATE_TRIGGER);
            return;
        default:
            return;  // 1..15
    }
}

namespace {

constexpr uint8_t key_off_note = 255;
constexpr uint8_t key_off_effect = 20;

bool carries_note(const NoteCell& c) {
    return c.note != 0 && c.note != key_off_note;
}

// The order matters: sample, note, instrument reset, volume column, key off, envelopes, effect,
// each working on the channel as the step before left it. update_voice comes last, when all the
// update flags are gathered.
void process_cell(Module& module, MusicChannel& ch, const NoteCell& c, bool& jump_seen,
                  const StepScale& steps) {
    // On such a row this function leaves the instrument and note indices, the sample and the
    // period as they were; a note still yields a new note_period.
    const bool tone_porta_row = c.effect == 3 || c.effect == 5;

    if (c.instrument != 0 && !tone_porta_row) ch.instrument_index = c.instrument - 1;
    if (carries_note(c) && !tone_porta_row) ch.note_index = c.note - 1;

    const RowSelection selected = select_row_sample(module, ch);
    const Instrument& instrument = *selected.instrument;
    Sample& sample = *selected.sample;
    if (selected.instrument_found && !tone_porta_row) ch.sample = &sample;

    // Taken before the cell touches volume, period or panning; the effect gets them through
    // EffectContext.
    const int32_t saved_volume = ch.volume;
    const int32_t saved_period = ch.period;
    const int32_t saved_pan = ch.pan;

    // The offset of the last tremolo tick stays in the volume when the tremolo ends.
    if (ch.last_effect == 7 && c.effect != 7) ch.volume = saved_volume + ch.volume_offset;
    ch.last_effect = c.effect;
    ch.volume_offset = 0;
    ch.update_flags = 0;

    if (carries_note(c)) {
        ch.real_note = static_cast<uint8_t>(c.note - 1 + sample.relative_note);
        if ((module.flags & 1) != 0) {
            // Linear periods, 64 units a semitone: note 49 with relative_note 0 and finetune 0 is
            // real_note 48, giving 7680 - 3072 = 4608.
            ch.note_period = 7680 - 64 * ch.real_note - sample.finetune / 2;
        } else {
            ch.note_period = amiga_period(ch.real_note, sample.finetune);
        }
        if (!tone_porta_row) ch.period = ch.note_period;
        ch.update_flags = UPDATE_TRIGGER;
    }

    ch.period_offset = 0;
    ch.update_flags |= UPDATE_FREQUENCY | UPDATE_VOLUME;

    // The reset loads the sample's volume, so it comes before the volume column that may replace
    // it. It also clears key_off, so a key off in the same cell has to be applied after it.
    if (c.instrument != 0) channel_reset(ch, sample);
    if (c.volume != 0) volume_column_row(ch, c.volume);
    if (c.note == key_off_note || c.effect == key_off_effect) ch.key_off = 1;

    // A released note without a volume envelope falls silent at once.
    if ((instrument.volume_flags & 1) == 0 && ch.key_off == 1) ch.volume_env_value = 0;
    step_envelopes(ch, instrument);
    step_fadeout(ch, instrument);

    EffectContext effect{module,       ch,           c,         instrument, sample, steps.rate,
                         saved_volume, saved_period, saved_pan, &jump_seen};
    effect_first_tick(effect);

    auto_vibrato(ch, instrument);
    update_voice(ch, &sample, module, steps);
}

}  // namespace

void process_row(Engine& engine) {
    Module& module = *engine.song;
    // Cleared before the early return, so a row without cells leaves no old jump request standing.
    module.next_order = -1;
    module.next_row = -1;
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    // One flag for the whole row: what a jump on one track sets is seen by the tracks after it.
    bool jump_seen = false;
    const int tracks = tracks_in_use(module);
    const StepScale& steps = engine.steps;
    for (int i = 0; i < tracks; ++i) {
        process_cell(module, engine.channels[i], cells[i], jump_seen, steps);
    }
}

}  // namespace yolka
