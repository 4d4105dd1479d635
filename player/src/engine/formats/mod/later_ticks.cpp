// ProTracker's later ticks of a row: the running effects, then the voice update. The slides move
// the channel's period; vibrato, arpeggio and glissando only what is heard on this tick.
#include "engine.h"
#include "mod_effects.h"
#include "mod_periods.h"
#include "replay.h"
#include "track_row.h"

namespace yolka {

namespace {

void process_track(Module& module, MusicChannel& ch, const NoteCell& c, const StepScale& steps) {
    ch.volume_offset = 0;
    ch.period_offset = 0;
    ch.update_flags = UPDATE_FREQUENCY | UPDATE_VOLUME;
    ch.retrigger = 0;

    ModEffect effect{module, ch, c, steps.rate};
    if (module.speed > 0 && module.tick % module.speed == 0) {
        mod_effect_repeated_first_tick(effect);
    } else {
        mod_effect_later_tick(effect);
    }
    if (ch.retrigger == 2) {
        // The delayed note starts now, at the period it was given on the row's first tick.
        ch.late_note = 0;
        ch.period = ch.note_period;
        ch.pan = ch.track_pan;
        ch.update_flags |= UPDATE_PAN;
        if ((ch.waveforms & 0x04) == 0) ch.vibrato_pos = 0;
        if ((ch.waveforms & 0x40) == 0) ch.tremolo_pos = 0;
    }
    if (ch.retrigger != 0) ch.update_flags |= UPDATE_TRIGGER;

    Sample* sample = ch.sample != nullptr ? ch.sample : &empty_sample;
    update_voice(ch, sample, module, steps);
}

}  // namespace

void mod_later_tick(Engine& engine) {
    Module& module = *engine.song;
    set_bpm(module, module.bpm, engine.rate);  // a tempo the row's first tick set
    const NoteCell* cells = current_row_cells(module);
    if (cells == nullptr) return;
    const int tracks = tracks_in_use(module);
    for (int i = 0; i < tracks; ++i) {
        process_track(module, engine.channels[i], cells[i], engine.steps);
    }
}

}  // namespace yolka
